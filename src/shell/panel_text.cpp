#include "shell/panel_text.h"

#include <QWidget>

namespace fgx01 {

void setPanelTextSize(QWidget* root) {
  for (QWidget* widget : root->findChildren<QWidget*>()) {
    QFont font = widget->font();
    // A size inherited from a parent is not kept when a style sheet sets the fonts again.
    if (widget->testAttribute(Qt::WA_SetFont) && font.pixelSize() > 0) continue;
    font.setPixelSize(kPanelTextPixels);
    widget->setFont(font);
  }
}

}  // namespace fgx01
