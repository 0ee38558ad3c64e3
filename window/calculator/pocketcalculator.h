// SPDX-FileCopyrightText: The Varnok developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The pocket calculator: a display line, a formula line and a keypad, with
// copy and paste of the display. What the keys do is TCalculatorEngine's.
#pragma once

#include <QString>
#include <QWidget>
#include <vector>

#include "calculatorengine.h"
#include "number_text.h"

class QAbstractButton;
class QLabel;

namespace varnok {

class TPocketCalculator : public QWidget, private CalculatorDisplay {
  Q_OBJECT

 public:
  explicit TPocketCalculator(const TFormatSettings& settings, QWidget* parent = nullptr);

  // The decimal separator of these settings is the decimal key's caption,
  // the one the display writes and the one typing and pasting accept.
  void setSettings(const TFormatSettings& settings);
  const TFormatSettings& settings() const { return engine_.Settings(); }

  // Whether the memory column is shown; "M" toggles it too.
  bool ShowMemoryButtons() const { return engine_.MemoryKeysShown(); }
  void SetShowMemoryButtons(bool shown) { engine_.SetMemoryKeysShown(shown); }

  // Presses the key as a click would: on acceptance buttonPressed follows
  // the key's action and the display update. Returns whether it was accepted.
  bool Press(TCalculatorButton button);

  // Puts the display text without its blanks on the clipboard, replacing
  // everything on it.
  void CopyToClipboard();
  // Nothing when the clipboard holds no text or an empty one; otherwise the
  // calculator is reset and the text typed into it character by character,
  // skipping characters that are no key.
  void PasteFromClipboard();

  // The display line as shown, with its trailing blank.
  QString DisplayText() const;
  // The display shows the error mark.
  bool HasError() const { return engine_.HasError(); }
  QString FormulaText() const;
  QAbstractButton* Key(TCalculatorButton button) const;

 Q_SIGNALS:
  void buttonPressed(varnok::TCalculatorButton button);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  bool focusNextPrevChild(bool next) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  struct KeyEntry {
    TCalculatorButton button;
    QAbstractButton* key;
    int row;
    int column;
  };

  void ShowNumber(std::u16string_view text) override;
  void ShowFormula(std::u16string_view text) override;
  void ShowMemoryHeld(bool held) override;
  void ShowMemoryKeys(bool shown) override;
  void Beep() override;

  void LayOut();
  void ElideFormula();

  TCalculatorEngine engine_;
  QLabel* display_ = nullptr;
  QLabel* formula_ = nullptr;
  QString formulaText_;
  std::vector<KeyEntry> keys_;
};

}  // namespace varnok
