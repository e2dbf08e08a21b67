#include "Cavuno/Views/Updates/UpdatePanelPresenter.h"

#include "Base/Strings.h"
#include "Cavuno/Views/Style/Theme.h"
#include "Cavuno/Views/Style/Window.h"
#include "Cavuno/Views/Updates/UpdateNoticeView.h"

#include <QApplication>
#include <QCloseEvent>
#include <QPropertyAnimation>
#include <QScreen>

namespace Cavuno {
namespace {

constexpr auto fadeTime = 200ms;
// From the corner of the window or screen to that of the card.
constexpr int insetFromRight = 16;
constexpr int insetFromTop = 12;
// Beyond any screen. Absurdly long notes must not ask for a window that the display system refuses.
constexpr int maxHeight = 4096;

QRect screenArea() {
    const QScreen* screen = QApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

} // namespace

class UpdatePanelPresenter::KeyablePanel final : public Style::Window {
public:
    KeyablePanel(const UpdatePanelNotice& notice, const UpdatePanelActions& actions, bool isTranslucent)
        // An ordinary window to the window manager, so that the window switcher leads to it without a pointer.
        : Window(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::NoDropShadowWindowHint),
          isTranslucent_(isTranslucent),
          close_(untilRetired(actions.close)),
          view_(new UpdateNoticeView(notice,
                                     {untilRetired(actions.install), untilRetired(actions.remindTomorrow),
                                      untilRetired(actions.skip), untilRetired(actions.openReleaseNotes), close_},
                                     this)) {
        // The user may be typing, on this computer or into another.
        setAttribute(Qt::WA_ShowWithoutActivating);
        setAttribute(Qt::WA_TranslucentBackground);
        setAttribute(Qt::WA_QuitOnClose, false);
        setTitle(Base::localized("Cavuno update"));
        setAccessibleName(windowTitle());
        setWindowOpacity(0);

        view_->onSize = [this](QSize size) { takeSize(size); };
        takeSize(view_->size());
    }

    void fadeTo(double opacity) {
        fade_.stop();
        fade_.setDuration(static_cast<int>(fadeTime.count()));
        fade_.setEndValue(opacity);
        fade_.start();
    }

    /// A second click on a fading panel must not count.
    void retire() { isRetired_ = true; }

protected:
    /// The window manager's way to close it is the close button's.
    void closeEvent(QCloseEvent* event) override {
        if (event->spontaneous()) {
            event->ignore();
            close_();
        }
    }

private:
    Style::Action untilRetired(const Style::Action& action) {
        return [this, action] {
            if (!isRetired_) {
                action();
            }
        };
    }

    /// Keeps the top-right corner where it is.
    void takeSize(QSize size) {
        size.setHeight(std::min(size.height(), maxHeight));
        const QPoint origin(x() + width() - size.width(), y());
        setFixedSize(size);
        move(origin);
        if (!isTranslucent_) {
            setMask(view_->opaqueRegion());
        }
    }

    bool isTranslucent_;
    bool isRetired_ = false;
    Style::Action close_;
    UpdateNoticeView* view_;
    QPropertyAnimation fade_{this, "windowOpacity"};
};

UpdatePanelPresenter::UpdatePanelPresenter(Platform::FloatingWindows& desktop) : desktop_(desktop) {}

UpdatePanelPresenter::~UpdatePanelPresenter() = default;

void UpdatePanelPresenter::show(const UpdatePanelNotice& notice, const UpdatePanelActions& actions) {
    hide(false);
    notice_ = notice;
    panel_ = std::make_unique<KeyablePanel>(notice, actions, desktop_.canBeTranslucent());

    QWidget* parent = mainWindow();
    place(parent);
    if (parent) {
        follow(*parent);
    }
    desktop_.joinAllWorkspaces(panel_->winId());
    panel_->show();
    panel_->fadeTo(1);
}

void UpdatePanelPresenter::hide(bool animated) {
    if (!panel_) {
        return;
    }
    notice_.reset();
    parentObserver_.reset();
    leavingPanel_ = std::move(panel_);
    leavingPanel_->retire();
    if (animated) {
        leavingPanel_->fadeTo(0);
    } else {
        leavingPanel_->hide();
    }
    // Never at once: it is usually one of the panel's own buttons that has led here.
    removal_ = Style::Theme::executor().postAfter(fadeTime, [this] { leavingPanel_.reset(); });
}

QWidget* UpdatePanelPresenter::panel() const {
    return panel_.get();
}

QWidget* UpdatePanelPresenter::mainWindow() {
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (identifiesScene(window->objectName().toStdString(), "main") && window->isVisible() &&
            !window->isMinimized()) {
            return window;
        }
    }
    return nullptr;
}

void UpdatePanelPresenter::follow(QWidget& parent) {
    parentObserver_ = std::make_unique<QObject>();
    const auto isAttached = std::make_shared<bool>(true);
    const auto keepToCorner = [this, &parent, isAttached] {
        if (*isAttached) {
            place(&parent);
        }
    };
    Style::onEvent(&parent, QEvent::Move, parentObserver_.get(), keepToCorner);
    Style::onEvent(&parent, QEvent::Resize, parentObserver_.get(), keepToCorner);
    // Closed, minimised or left behind on another workspace. The panel stays, and does not come back to it.
    Style::onEvent(&parent, QEvent::Hide, parentObserver_.get(), [this, isAttached] {
        if (std::exchange(*isAttached, false)) {
            place(nullptr);
        }
    });
}

void UpdatePanelPresenter::place(const QWidget* parent) {
    const QRect anchor = parent ? parent->geometry() : screenArea();
    panel_->move(anchor.x() + anchor.width() - insetFromRight - panel_->width() + UpdateNoticeView::margin,
                 anchor.y() + insetFromTop - UpdateNoticeView::margin);
}

} // namespace Cavuno
