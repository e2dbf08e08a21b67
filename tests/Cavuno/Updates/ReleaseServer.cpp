#include "ReleaseServer.h"

#include "Base/Text.h"

#include <csignal>

namespace Testing {

ReleaseServer::ReleaseServer()
    : server_({{"/usr/bin/python3", "-u", "-m", "http.server", "0", "-b", "127.0.0.1", "-d", folder_.path()}}) {
    changeKey();
    writeText(secrets_ / "notes.html", "<h1>News</h1><ul><li>Faster</li><li>Sharper</li></ul>");

    // "Serving HTTP on 127.0.0.1 port 40123 (http://127.0.0.1:40123/) ..."
    server_.waitForOutput("/)");
    url_ = Base::split(Base::split(server_.output(), '(')[1], ')')[0];
    configuration.texts.emplace("UpdateFeedURL", url_ + "feed.json");
}

void ReleaseServer::publish(const std::string& version, const std::string& build,
                            const std::vector<std::string>& options) {
    writeText(releaseFile(version), "program " + version);
    Command sign{{"/usr/bin/python3", CAVUNO_SCRIPTS "/sign-release", releaseFile(version), "--key",
                  secrets_ / "key.pem", "--feed", feedFile(), "--version", version, "--build", build, "--url",
                  url_ + version, "--notes", secrets_ / "notes.html"}};
    sign.arguments.insert(sign.arguments.end(), options.begin(), options.end());
    configuration.texts.emplace("UpdatePublicKey", Base::trimmed(run(sign)));
}

void ReleaseServer::changeKey() {
    run({{"openssl", "genpkey", "-algorithm", "ed25519", "-out", secrets_ / "key.pem"}});
}

void ReleaseServer::stop() {
    server_.signal(SIGKILL);
    server_.wait();
}

} // namespace Testing
