// SPDX-FileCopyrightText: The Varnok developers
// SPDX-License-Identifier: GPL-3.0-or-later

// What the window tests share: a fresh, active window per test, its controls
// by name, and the error display recording messages instead of showing a box.
#pragma once

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <memory>

#include "calcmargin.h"
#include "errordisplay.h"

class WindowTest : public QObject {
 protected:
  std::unique_ptr<varnok::TCalcMargin> window_;
  QStringList errors_;

  // Where no window manager hands out the focus (a real platform under
  // Wine), a test that only looks may wait for the window to be exposed.
  enum class Wait { Active, Exposed };

  void OpenWindow(Wait wait = Wait::Active) {
    errors_.clear();
    varnok::SetErrorDisplayForTesting([this](const QString& message) { errors_ << message; });
    window_ = std::make_unique<varnok::TCalcMargin>(varnok::TFormatSettings{});
    window_->show();
    if (wait == Wait::Exposed) {
      QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
      return;
    }
    window_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window_.get()));
  }

  void CloseWindow() {
    window_.reset();
    varnok::SetErrorDisplayForTesting({});
  }

  template <typename T = QWidget>
  T* Find(const char* name) const {
    T* child = window_->findChild<T*>(QString::fromLatin1(name));
    if (child == nullptr) qFatal("no control %s", name);
    return child;
  }
  QString Text(const char* name) const { return Find<QLineEdit>(name)->text(); }
  QWidget* Focused() const { return QApplication::focusWidget(); }
  void Click(const char* name) { QTest::mouseClick(Find(name), Qt::LeftButton); }
};
