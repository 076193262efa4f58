#include "api/legacy_route.h"

#include "api/legacy_lock.h"
#include "legacy/converter/driver.h"
#include "rtf/byte_source.h"
#include "textio/crlf_stream.h"

namespace qrvl::api {

namespace {

// Set on the thread that holds the lock, while it converts.
thread_local bool insideLegacy = false;

// Holds the lock for one conversion. The stream buffers are process-wide
// like the converter's state, and used only under the lock.
struct LegacyTurn {
    LegacyTurn() {
        LockLegacy();
        insideLegacy = true;
    }
    ~LegacyTurn() {
        insideLegacy = false;
        UnlockLegacy();
    }
    LegacyTurn(const LegacyTurn&) = delete;
    LegacyTurn& operator=(const LegacyTurn&) = delete;
};

unsigned char readBuffer[rtf::SourceBufferSize];
CrlfStream writer;

struct WriteTarget {
    qrvl_write_fn write;
    void* user;
};

struct ReadSource {
    qrvl_read_fn read;
    void* user;
};

bool ToCallback(void* user, const char* data, std::size_t n) {
    const auto* t = static_cast<const WriteTarget*>(user);
    return t->write(data, n, t->user) == 0;
}

long long FromCallback(void* buffer, std::size_t size, void* user) {
    const auto* s = static_cast<const ReadSource*>(user);
    return s->read(buffer, size, s->user);
}

// Runs one conversion from in to the callback; a callback's failure wins
// over the converter's status, since it is the cause.
int Run(rtf::ByteSource& in, qrvl_write_fn write, void* user) {
    WriteTarget target{write, user};
    WriterOpenSink(writer, ToCallback, &target);
    int s = static_cast<int>(ConvertStreams(in, writer));
    if (writer.failed) return QRVL_WRITE_FAILED;
    if (in.failed) return QRVL_READ_FAILED;
    return s;
}

} // namespace

int LegacyConvertFile(const char* inPath, const char* outPath) {
    if (insideLegacy) return QRVL_INVALID_ARGUMENT;
    LegacyTurn turn;
    return static_cast<int>(ConvertFiles(inPath, outPath, PathEncoding::Utf8));
}

int LegacyConvertMemory(const void* rtf, std::size_t size, qrvl_write_fn write, void* user) {
    if (insideLegacy) return QRVL_INVALID_ARGUMENT;
    LegacyTurn turn;
    rtf::ByteSource in;
    rtf::SourceOpenMemory(in, rtf, size, rtf::InputMode::LegacyText, readBuffer, sizeof readBuffer);
    return Run(in, write, user);
}

int LegacyConvertStream(qrvl_read_fn read, void* readUser, qrvl_write_fn write, void* writeUser) {
    if (insideLegacy) return QRVL_INVALID_ARGUMENT;
    LegacyTurn turn;
    ReadSource source{read, readUser};
    rtf::ByteSource in;
    rtf::SourceOpenCallback(in, FromCallback, &source, rtf::InputMode::LegacyText, readBuffer, sizeof readBuffer);
    return Run(in, write, writeUser);
}

} // namespace qrvl::api
