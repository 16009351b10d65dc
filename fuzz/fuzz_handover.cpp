// The payload of a hand-over message, as the running instance reads it from
// its socket (any program of the user may write there): no crash, no hang
// and no huge allocation on any bytes, and whatever it accepts is encoded
// and read back the same.
#include "FuzzCheck.h"
#include "app/shell/SingleInstance.h"

#include <QDataStream>

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray payload(reinterpret_cast<const char *>(data), qsizetype(size));
    const std::optional<SingleInstance::Request> request = SingleInstance::decode(payload);
    if (!request) return 0;
    // encode() frames the payload as one QByteArray, as the socket carries it.
    QDataStream in(SingleInstance::encode(*request));
    in.setVersion(QDataStream::Qt_6_4);
    QByteArray again;
    in >> again;
    if (in.status() != QDataStream::Ok || !in.atEnd())
        fail("the message is not one framed payload");
    if (SingleInstance::decode(again) != request) fail("the request does not read back");
    return 0;
}
