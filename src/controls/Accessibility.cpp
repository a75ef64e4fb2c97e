/*
 * Gives the program's own controls accessibility interfaces for Qt's accessibility framework.
 * installControlsAccessibility registers one factory with Qt, once per process. Qt then calls the
 * factory with a class name and an object, and it wraps the object when that name matches one of
 * six control classes. The text button, the link and the two static labels use their caption as
 * their name when no accessible name is set. The buttons and the link offer a press action that
 * runs the control's own click or open. The progress bar reports its value and range through Qt's
 * value interface.
 */
#include "controls/Accessibility.h"

#include "controls/GradientBand.h"
#include "controls/Label3D.h"
#include "controls/XDWButton.h"
#include "controls/XLinkLabel.h"
#include "controls/XPictureButton.h"
#include "controls/XProgBar.h"

#include <QAccessible>
#include <QAccessibleWidget>

namespace fp::controls {

namespace {

// A widget named by a caption of its own unless an accessible name was given.
template <class Control> class CaptionedAccessible : public QAccessibleWidget {
public:
    CaptionedAccessible(Control* control, QAccessible::Role role)
        : QAccessibleWidget(control, role) {}

    QString text(QAccessible::Text kind) const override {
        // An accessible name that was set explicitly takes precedence over the caption. Every
        // other text kind is answered by the base class.
        if (kind == QAccessible::Name && control()->accessibleName().isEmpty())
            return control()->caption();
        return QAccessibleWidget::text(kind);
    }

protected:
    // The static_cast holds because the factory builds this wrapper only for an object whose class
    // name matches Control.
    Control* control() const { return static_cast<Control*>(widget()); }
};

class ButtonAccessible : public CaptionedAccessible<XDWButton> {
public:
    explicit ButtonAccessible(XDWButton* button)
        : CaptionedAccessible(button, QAccessible::Button) {}

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        // Pressed is read from the button's look, so the Pressed look is what makes the state
        // report pressed.
        state.pressed = control()->look() == XDWButton::Look::Pressed;
        return state;
    }
    QStringList actionNames() const override {
        // The press action comes first, followed by the base class's own actions.
        return QStringList{pressAction()} + QAccessibleWidget::actionNames();
    }
    void doAction(const QString& action) override {
        // Action names other than press go to the base class.
        if (action == pressAction())
            control()->animateClick();
        else
            QAccessibleWidget::doAction(action);
    }
};

class LinkAccessible : public CaptionedAccessible<XLinkLabel> {
public:
    explicit LinkAccessible(XLinkLabel* link) : CaptionedAccessible(link, QAccessible::Link) {}

    QStringList actionNames() const override {
        return QStringList{pressAction()} + QAccessibleWidget::actionNames();
    }
    void doAction(const QString& action) override {
        // Pressing a link opens it through the label's open rather than through a simulated click.
        if (action == pressAction())
            control()->open();
        else
            QAccessibleWidget::doAction(action);
    }
};

class PictureButtonAccessible : public QAccessibleWidget {
public:
    explicit PictureButtonAccessible(XPictureButton* picture)
        : QAccessibleWidget(picture, QAccessible::Button) {}

    QStringList actionNames() const override {
        return QStringList{pressAction()} + QAccessibleWidget::actionNames();
    }
    void doAction(const QString& action) override {
        // The picture button clicks without animation, and its name is not taken from a caption.
        if (action == pressAction())
            static_cast<XPictureButton*>(widget())->click();
        else
            QAccessibleWidget::doAction(action);
    }
};

class ProgressAccessible : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit ProgressAccessible(XProgBar* bar) : QAccessibleWidget(bar, QAccessible::ProgressBar) {}

    QString text(QAccessible::Text kind) const override {
        // The value text is the bar's current value written as a decimal number, for example "42".
        if (kind == QAccessible::Value)
            return QString::number(bar()->value());
        return QAccessibleWidget::text(kind);
    }
    void* interface_cast(QAccessible::InterfaceType type) override {
        // Qt reaches the value methods below only through this cast. Without the ValueInterface
        // case, the bar's value and range would not be exposed.
        if (type == QAccessible::ValueInterface)
            return static_cast<QAccessibleValueInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }
    QVariant currentValue() const override { return bar()->value(); }
    // Writes are ignored, so the value can only be read.
    void setCurrentValue(const QVariant&) override {}
    QVariant maximumValue() const override { return bar()->max(); }
    QVariant minimumValue() const override { return bar()->min(); }
    QVariant minimumStepSize() const override { return 0; }

private:
    XProgBar* bar() const { return static_cast<XProgBar*>(widget()); }
};

template <class Control> bool isExactly(const QString& className) {
    return className == QLatin1String(Control::staticMetaObject.className());
}

// Non-widget objects are refused because every wrapper here is a QAccessibleWidget. Returning null
// leaves the object to Qt's other factories.
QAccessibleInterface* controlsAccessibleFactory(const QString& className, QObject* object) {
    if (!object || !object->isWidgetType())
        return nullptr;
    if (isExactly<XDWButton>(className))
        return new ButtonAccessible(static_cast<XDWButton*>(object));
    if (isExactly<XLinkLabel>(className))
        return new LinkAccessible(static_cast<XLinkLabel*>(object));
    if (isExactly<XPictureButton>(className))
        return new PictureButtonAccessible(static_cast<XPictureButton*>(object));
    if (isExactly<XProgBar>(className))
        return new ProgressAccessible(static_cast<XProgBar*>(object));
    if (isExactly<Label3D>(className))
        return new CaptionedAccessible<Label3D>(static_cast<Label3D*>(object),
                                                QAccessible::StaticText);
    if (isExactly<GradientBand>(className))
        return new CaptionedAccessible<GradientBand>(static_cast<GradientBand*>(object),
                                                     QAccessible::StaticText);
    return nullptr;
}

} // namespace

void installControlsAccessibility() {
    // The static local runs the lambda on the first call only. Later calls do not register the
    // factory a second time.
    static const bool installed = [] {
        QAccessible::installFactory(&controlsAccessibleFactory);
        return true;
    }();
    (void)installed;
}

} // namespace fp::controls
