// SPDX-FileCopyrightText: The Varnok developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The error display: how an error that stops a handler reaches the user.
#pragma once

#include <QString>
#include <functional>

namespace varnok {

// The message with a full stop appended when it is not empty and its last
// character's code is greater than that of "." (46).
QString ErrorDisplayText(const QString& message);

// The title of the program that runs from executablePath: the file name
// without its folder, cut at its first ".", every character after the first
// in lower case (the first is kept as it is).
QString ApplicationTitle(const QString& executablePath);

// Shows the message in a modal box owned by the active window: the text of
// ErrorDisplayText, the application title as caption, the critical icon and
// one OK button. Returns when the box is closed.
void ShowErrorMessage(const QString& message);

// Tests receive the message here instead of a box that waits for a click;
// an empty function restores the box.
void SetErrorDisplayForTesting(std::function<void(const QString& message)> display);

}  // namespace varnok
