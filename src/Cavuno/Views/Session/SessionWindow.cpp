#include "Cavuno/Views/Session/SessionWindow.h"

#include "Cavuno/Views/Session/SessionStatus.h"
#include "Cavuno/Views/Session/SessionVideoView.h"
#include "Cavuno/Views/Session/Viewer.h"

#include <QScreen>
#include <QShortcut>

namespace Cavuno {

using namespace Style;

namespace {

constexpr QSize defaultSize(1280, 800);
constexpr QSize smallestSize(480, 300);
// Left free for the window's frame on a screen that is too small for the default size.
constexpr QSize frameAllowance(16, 48);

} // namespace

SessionWindow::SessionWindow(Viewer& viewer, const Base::UUID& hostID)
    : viewer_(viewer), hostID_(hostID), tracker_(new ViewerWindowTracker(*this, viewer, false)), content_(column({})) {
    alwaysDark(this);
    setMinimumSize(smallestSize);
    resize(defaultSize.boundedTo(screen()->availableSize() - frameAllowance));
    setContent(content_);
    // While streaming, the picture takes this for the host before the shortcut can see it.
    new QShortcut(Qt::CTRL | Qt::Key_W, this, this, &QWidget::close);

    watch(this, [this] { return viewer_.session(hostID_); }, [this](const auto& session) { adopt(session); });
    Style::bind(this, [this] {
        const std::shared_ptr<ClientSession> session = viewer_.session(hostID_);
        setTitle(session ? session->hostName() : "");
    });
}

void SessionWindow::adopt(const std::shared_ptr<ClientSession>& session) {
    tracker_->setInDock(session != nullptr);
    setFocusProxy(nullptr);
    content_->clear();
    if (!session) {
        close();
        return;
    }
    auto* video = new SessionVideoView(session, [this] { viewer_.close(hostID_); });
    video->setOverlay(new SessionStatus(session, [this] { close(); }));
    content_->add(fillWidth(fillHeight(video)));
    // Whenever a card takes its buttons away, the focus falls back on the window, and so on the picture.
    setFocusProxy(video);
    setFocus();
}

} // namespace Cavuno
