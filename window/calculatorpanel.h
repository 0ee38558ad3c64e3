// The calculator panel. For now it holds only the key that leads back to the
// margin panel; the pocket calculator comes next.
#pragma once

#include <QFrame>

namespace varnok {

class TCalculatorPanel : public QFrame {
  Q_OBJECT

 public:
  explicit TCalculatorPanel(QWidget* parent);

 Q_SIGNALS:
  void closeRequested();
};

}  // namespace varnok
