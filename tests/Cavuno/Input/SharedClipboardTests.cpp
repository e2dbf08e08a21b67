#include "Cavuno/Input/SharedClipboard.h"
#include "Platform/Linux/Clipboard/XClipboard.h"
#include "support/Await.h"
#include "support/FakeClipboard.h"
#include "support/TestDisplay.h"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <csignal>

namespace Cavuno {
namespace {

using Visibility = Platform::Clipboard::Visibility;

constexpr std::string_view marker = WimbraKit::ClipboardSync::macIsNewer;
constexpr std::size_t limit = 1'048'576;

class ClipboardSharing : public testing::Test {
protected:
    [[nodiscard]] std::optional<std::string> poll() { return Testing::await(executor, shared.poll()); }

    Testing::ManualExecutor executor;
    Testing::FakeClipboard clipboard;
    SharedClipboard shared{clipboard};
};

TEST_F(ClipboardSharing, AViewerCannotOverwriteWhatItHasNotHeardOf) {
    EXPECT_FALSE(shared.apply("the marker is still owed"));
    EXPECT_EQ(poll(), marker);
    EXPECT_EQ(poll(), std::nullopt);

    clipboard.copy("the host's");
    EXPECT_FALSE(shared.apply("not polled yet"));
    EXPECT_EQ(poll(), "the host's");
    EXPECT_FALSE(shared.apply(""));
    EXPECT_TRUE(shared.apply("the viewer's"));
    EXPECT_EQ(clipboard.contents, "the viewer's");
}

TEST_F(ClipboardSharing, SkippedContentsAreNeverEvenRead) {
    clipboard.copy("secret", Visibility::concealed);
    EXPECT_EQ(poll(), marker);
    shared.skip();
    EXPECT_EQ(poll(), std::nullopt);

    const int reads = clipboard.textReads;
    clipboard.copy("copied while paused");
    shared.skip();
    EXPECT_EQ(poll(), marker);
    EXPECT_EQ(clipboard.textReads, reads);
}

// As when a clipboard manager takes over once a password manager has cleared its copy.
TEST_F(ClipboardSharing, ATextOnceConcealedStaysSoWhenItComesBackUnmarked) {
    for (int secret = 0; secret <= int(ConcealedTexts::capacity); ++secret) {
        clipboard.copy(fmt::format("secret {}", secret), Visibility::concealed);
        EXPECT_EQ(poll(), marker);
    }
    for (int secret = int(ConcealedTexts::capacity); secret >= 1; --secret) {
        clipboard.copy(std::nullopt);
        EXPECT_EQ(poll(), marker);
        clipboard.copy(fmt::format("secret {}", secret));
        EXPECT_EQ(poll(), marker) << secret;
    }

    clipboard.copy("secret 0"); // Forgotten, as the oldest of more than are kept.
    EXPECT_EQ(poll(), "secret 0");
    clipboard.copy("secret 10 "); // Not the same text.
    EXPECT_EQ(poll(), "secret 10 ");
}

TEST_F(ClipboardSharing, WhatIsCopiedDuringAReadDoesNotSlipOut) {
    clipboard.copy("harmless");
    clipboard.duringRead = [&] { clipboard.copy("secret", Visibility::concealed); };
    EXPECT_EQ(poll(), marker);

    clipboard.copy("harmless");
    clipboard.duringRead = [&] {
        clipboard.copy("copied while sharing was off");
        shared.skip();
    };
    EXPECT_EQ(poll(), std::nullopt);
    clipboard.duringRead = [] {};
    EXPECT_EQ(poll(), marker);
}

class ClipboardOnX11 : public testing::Test {
protected:
    ClipboardOnX11() { EXPECT_EQ(poll(), marker); }

    [[nodiscard]] std::optional<std::string> poll() { return Testing::await(loop, shared.poll()); }

    Testing::Process& copy(std::string bytes, const std::string& target = "UTF8_STRING") {
        const std::int64_t before = clipboard.changeCount();
        Testing::Command command = display.command({"xclip", "-quiet", "-selection", "clipboard", "-t", target});
        command.input = std::move(bytes);
        owners.push_back(std::make_unique<Testing::Process>(command));
        EXPECT_TRUE(Testing::eventually([&] { return clipboard.changeCount() != before; }));
        return *owners.back();
    }

    /// Copies as a password manager does.
    void copyConcealed(std::string text) {
        const std::int64_t before = clipboard.changeCount();
        passwordManager.write(std::move(text), Visibility::concealed);
        EXPECT_TRUE(Testing::eventually([&] { return clipboard.changeCount() != before; }));
    }

    /// Nothing when the target is refused.
    [[nodiscard]] std::optional<std::string> paste(const std::string& target = "UTF8_STRING") {
        std::ignore = Testing::await(loop, clipboard.types()); // Our writes have now reached the server.
        Testing::Process xclip(display.command({"xclip", "-o", "-selection", "clipboard", "-t", target}));
        return xclip.wait() == 0 ? std::optional(xclip.output()) : std::nullopt;
    }

    Testing::TestDisplay display;
    Base::EventLoop loop;
    Platform::XClipboard clipboard{display.name(), 20s};
    SharedClipboard shared{clipboard};
    std::vector<std::unique_ptr<Testing::Process>> owners;
    Platform::XClipboard passwordManager{display.name()};
};

TEST_F(ClipboardOnX11, TextGoesBothWaysWithoutAnEcho) {
    copy("from the host: é日😀");
    EXPECT_EQ(poll(), "from the host: é日😀");
    EXPECT_EQ(poll(), std::nullopt);

    ASSERT_TRUE(shared.apply("first"));
    ASSERT_TRUE(shared.apply("from the viewer: é"));
    EXPECT_EQ(paste(), "from the viewer: é");
    EXPECT_EQ(paste("STRING"), "from the viewer: \xE9");
    EXPECT_EQ(poll(), std::nullopt);

    copy("caf\xE9", "STRING");
    EXPECT_EQ(poll(), "café");
}

TEST_F(ClipboardOnX11, TheLimitPassesAndOneByteMoreGivesTheMarker) {
    std::string text;
    for (int number = 0; text.size() < limit; ++number) {
        text += std::to_string(number);
    }
    text.resize(limit);

    copy(text);
    EXPECT_TRUE(poll() == text);
    for (const std::string& tooLong : {text + "x", text + text + text}) {
        copy(tooLong);
        EXPECT_EQ(poll(), marker);
    }

    EXPECT_FALSE(shared.apply(text + "x"));
    EXPECT_TRUE(shared.apply(text));
    EXPECT_TRUE(paste() == text);
}

TEST_F(ClipboardOnX11, GivingUpOnLongTextLeavesItsOwnerAbleToPaste) {
    const std::string text(5 * limit, 'x');
    copy(text);
    EXPECT_EQ(poll(), marker);
    // xclip drops requests that come during a transfer, so ask until ours has run out.
    Platform::XClipboard otherProgram(display.name(), 1s);
    EXPECT_TRUE(Testing::eventually([&] { return Testing::await(loop, otherProgram.text(text.size())) == text; }));
}

TEST_F(ClipboardOnX11, WhatIsNotPlainTextGivesTheMarker) {
    copy("secret", "x-kde-passwordManagerHint");
    EXPECT_FALSE(WimbraKit::ClipboardPolicy::isShareable(Testing::await(loop, clipboard.types())));
    EXPECT_EQ(poll(), marker);
    copy("pixels", "image/png");
    EXPECT_EQ(poll(), marker);
    copy("\xFF\xFE");
    EXPECT_EQ(poll(), marker);
}

TEST_F(ClipboardOnX11, ConcealedTextCanBePastedButNeverLeaves) {
    copyConcealed("hunter2");
    EXPECT_EQ(poll(), marker);

    clipboard.write("invite", Visibility::concealed);
    EXPECT_EQ(poll(), marker);
    EXPECT_EQ(paste(), "invite");
    EXPECT_EQ(paste("x-kde-passwordManagerHint"), "secret");
}

TEST_F(ClipboardOnX11, AClipboardManagerCannotBringAConcealedTextOut) {
    copyConcealed("hunter2");
    EXPECT_EQ(poll(), marker);

    passwordManager.clear();
    copy("hunter2");
    EXPECT_EQ(poll(), marker);
    copy("hunter3");
    EXPECT_EQ(poll(), "hunter3");
}

TEST_F(ClipboardOnX11, ClearingTakesBackOnlyOurOwnText) {
    clipboard.write("invite", Visibility::concealed);
    const std::int64_t written = clipboard.changeCount();
    ASSERT_EQ(paste(), "invite");
    EXPECT_EQ(clipboard.changeCount(), written);
    clipboard.clear();
    EXPECT_GT(clipboard.changeCount(), written);
    EXPECT_EQ(paste(), std::nullopt);

    copy("the user's");
    clipboard.clear();
    EXPECT_EQ(paste(), "the user's");
}

TEST_F(ClipboardOnX11, AnOwnerThatHangsDoesNotHangUs) {
    Platform::XClipboard impatient(display.name(), 100ms);
    SharedClipboard sharing(impatient);
    Testing::Process& owner = copy("stuck");
    ASSERT_TRUE(Testing::eventually([&] { return impatient.changeCount() > 0; }));
    owner.signal(SIGSTOP);
    siginfo_t stopped{};
    ASSERT_EQ(::waitid(P_PID, owner.id(), &stopped, WSTOPPED), 0);

    EXPECT_EQ(Testing::await(loop, sharing.poll()), marker);

    owner.signal(SIGCONT);
    EXPECT_EQ(poll(), "stuck") << "its late answer should not have killed it";
}

TEST_F(ClipboardOnX11, LosingTheServerEmptiesTheClipboard) {
    Platform::XClipboard orphan(display.name(), 100ms);
    display.server().signal(SIGTERM);
    display.server().wait();

    orphan.write("text", Visibility::ordinary);
    EXPECT_EQ(Testing::await(loop, orphan.text(limit)), std::nullopt);
    EXPECT_EQ(Testing::await(loop, orphan.text(limit)), std::nullopt);
    EXPECT_EQ(Testing::await(loop, Platform::XClipboard("not a display").text(limit)), std::nullopt);
}

} // namespace
} // namespace Cavuno
