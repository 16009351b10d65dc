// The update feed as the network delivers it (up to the size the updater
// reads): any bytes parse without a crash, and an accepted release has a
// version that reads back from its own text and a page that is an https
// address with a host, which stays so, on the same host and port, in the
// form handed to the browser.
#include "FuzzCheck.h"
#include "app/services/Updater.h"

#include <cstdint>

namespace {

bool isHttpsPage(const QUrl &url)
{
    return url.isValid() && url.scheme() == QLatin1StringView("https") && !url.host().isEmpty();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (qint64(size) > Updater::maxFeedBytes) return 0;
    const auto release =
        Updater::parseFeed(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    if (!release) return 0;
    if (release->version.isNull()) fail("a release without a version");
    for (int segment : release->version.segments())
        if (segment < 0) fail("a negative version segment");
    if (QVersionNumber::fromString(release->version.toString()) != release->version)
        fail("the version does not read back from its text");
    if (!isHttpsPage(release->page)) fail("a page that is not an https address");
    // What the browser is given: still https, on the same host.
    const QUrl opened(release->page.toString(QUrl::FullyEncoded), QUrl::StrictMode);
    if (!isHttpsPage(opened) || opened.host() != release->page.host() ||
        opened.port() != release->page.port())
        fail("the page opened is another address");
    return 0;
}
