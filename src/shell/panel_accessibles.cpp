/*
 * Chooses and implements the accessible interfaces for the panel's readouts, button rows, sliders
 * and certain menu items. The mark functions leave a property on a control, and the factory reads
 * it when Qt first asks for that control's interface; a null answer passes the request on to Qt's
 * own interfaces. Qt keeps the interface it got, so a mark set after that first request has no
 * effect. A slider's scale is looked up on each call instead and may be added later.
 */
#include "shell/panel_accessibles.h"

#include <QAbstractButton>
#include <QAccessibleValueInterface>
#include <QAccessibleWidget>
#include <QAction>
#include <QSlider>
#include <utility>

#include "shell/menu_item_accessible.h"
#include "widgets/image_widget.h"
#include "widgets/readout_accessible.h"

namespace fgx01 {

namespace {

// Property names that the mark functions write and the factory reads; both sides must use the same
// constant.
const char* const kOneOfMany = "fgx01OneOfMany";
const char* const kScaledSlider = "fgx01ScaledSlider";

// Qt's own button interface toggles a checkable button without a click, which leaves the
// generator without what the panel then shows.
class OneOfManyAccessible : public QAccessibleWidget {
 public:
  explicit OneOfManyAccessible(QAbstractButton* button)
      : QAccessibleWidget(button, QAccessible::RadioButton) {}

  QString text(QAccessible::Text kind) const override {
    // An accessible name set on the button wins; without one the caption serves, with its access
    // key markers removed, so "&Sine" would read "Sine".
    if (kind == QAccessible::Name && widget()->accessibleName().isEmpty()) {
      return button()->text().remove(u'&');
    }
    return QAccessibleWidget::text(kind);
  }

  QAccessible::State state() const override {
    QAccessible::State state = QAccessibleWidget::state();
    // The widget base class knows nothing of buttons, so what a radio button has to report is
    // added to its state here.
    state.checkable = true;
    state.checked = button()->isChecked();
    state.pressed = button()->isDown();
    return state;
  }

  QStringList actionNames() const override {
    QStringList names;
    if (widget()->isEnabled()) names << pressAction() << toggleAction();
    return names + QAccessibleWidget::actionNames();
  }

  void doAction(const QString& action) override {
    // Press and toggle both end in one click; other actions, such as setting the focus, stay with
    // the base class.
    if (action != pressAction() && action != toggleAction()) {
      QAccessibleWidget::doAction(action);
      return;
    }
    if (widget()->isEnabled()) button()->click();
  }

 private:
  QAbstractButton* button() const { return static_cast<QAbstractButton*>(widget()); }
};

// With a scale, numbers are in the scale's quantity and the text is the readout's; until the
// slider has one, both fall back to the bare slider position.
class ScaledSliderAccessible : public QAccessibleWidget, public QAccessibleValueInterface {
 public:
  explicit ScaledSliderAccessible(QSlider* slider)
      : QAccessibleWidget(slider, QAccessible::Slider) {}

  void* interface_cast(QAccessible::InterfaceType type) override {
    // QAccessibleWidget does not offer a value interface itself, so without this branch clients
    // would never reach the methods below.
    if (type == QAccessible::ValueInterface) return static_cast<QAccessibleValueInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
  }

  QString text(QAccessible::Text kind) const override {
    if (kind != QAccessible::Value) return QAccessibleWidget::text(kind);
    const SliderScale* scale = this->scale();
    if (scale == nullptr) return QString::number(slider()->value());
    return scale->readout()->readoutValue();
  }

  QVariant currentValue() const override {
    const SliderScale* scale = this->scale();
    return scale != nullptr ? QVariant(scale->read().value) : QVariant(slider()->value());
  }

  void setCurrentValue(const QVariant& value) override {
    const SliderScale* scale = this->scale();
    // The incoming value is a quantity and has to become a position first. The slider then bounds
    // that position to its range and emits valueChanged if it differs.
    slider()->setValue(scale != nullptr ? scale->positionFor(value.toDouble()) : value.toInt());
  }

  QVariant maximumValue() const override {
    const SliderScale* scale = this->scale();
    return scale != nullptr ? QVariant(scale->read().maximum) : QVariant(slider()->maximum());
  }

  QVariant minimumValue() const override {
    const SliderScale* scale = this->scale();
    return scale != nullptr ? QVariant(scale->read().minimum) : QVariant(slider()->minimum());
  }

  QVariant minimumStepSize() const override {
    const SliderScale* scale = this->scale();
    return scale != nullptr ? QVariant(scale->read().step) : QVariant(slider()->singleStep());
  }

 private:
  QSlider* slider() const { return static_cast<QSlider*>(widget()); }
  const SliderScale* scale() const {
    // SliderScale makes the slider its parent, so a search of the direct children finds it; the
    // result is null until one has been made.
    return slider()->findChild<SliderScale*>(QString(), Qt::FindDirectChildrenOnly);
  }
};

// Qt asks the factory once for each class of the object's ancestry, its own class first.
QAccessibleInterface* panelAccessible(const QString& className, QObject* object) {
  // Comparing the class name also catches classes derived from ImageWidget, once Qt's walk up the
  // ancestry reaches it. The cast holds because the name comes from the object's own ancestry.
  if (className == QLatin1String(ImageWidget::staticMetaObject.className())) {
    return new ReadoutAccessible(static_cast<ImageWidget*>(object));
  }
  if (object->property(kOneOfMany).toBool()) {
    if (auto* button = qobject_cast<QAbstractButton*>(object)) {
      return new OneOfManyAccessible(button);
    }
  }
  if (auto* action = qobject_cast<QAction*>(object)) {
    // Null for an ordinary caption leaves the item with Qt's own interface.
    return MenuItemAccessible::wanted(action) ? new MenuItemAccessible(action) : nullptr;
  }
  if (object->property(kScaledSlider).toBool()) {
    if (auto* slider = qobject_cast<QSlider*>(object)) return new ScaledSliderAccessible(slider);
  }
  return nullptr;
}

}  // namespace

void installPanelAccessibles() {
  static bool installed = false;
  if (installed) return;
  QAccessible::installFactory(&panelAccessible);
  installed = true;
}

void markOneOfMany(QAbstractButton* button) {
  button->setProperty(kOneOfMany, true);
}

void markScaledSlider(QSlider* slider) {
  slider->setProperty(kScaledSlider, true);
}

// The slider owns the scale and deletes it with itself. The readout is only pointed to, so it must
// live as long as the scale is asked for it.
SliderScale::SliderScale(QSlider* slider, const ImageWidget* readout, std::function<Reading()> read,
                         std::function<int(double)> positionFor)
    : QObject(slider),
      readout_(readout),
      read_(std::move(read)),
      positionFor_(std::move(positionFor)) {}

}  // namespace fgx01
