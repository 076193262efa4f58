// Status codes of the mail units. The numbers are those of the public API
// (qrvl_status); the mail units keep their own names so that they build
// without the API's header.
#pragma once

namespace qrvl::mail {

inline constexpr int StatusOk = 0;
inline constexpr int StatusInvalidArgument = 19;     // a null pointer where data was needed
inline constexpr int StatusReadFailed = 21;          // the read callback reported an error
inline constexpr int StatusCompressedCrc = 22;       // the CRC of the compressed data does not match
inline constexpr int StatusCompressedSize = 23;      // a size field does not match the data
inline constexpr int StatusCompressedReference = 24; // a reference to bytes not written yet
inline constexpr int StatusCompressedHeader = 25;    // the header is cut short or holds impossible values
inline constexpr int StatusCompoundFile = 26;        // refused: a Compound File (Word .doc, Outlook .msg)
inline constexpr int StatusTnef = 27;                // refused: a TNEF stream (winmail.dat)

// A repaired fault: what was wrong and where (offset in the decompressed
// RTF). The message is static text.
struct Fault {
    int status = StatusOk;
    unsigned long long offset = 0;
    const char* message = nullptr;
};

// Counts faults and keeps the first one.
struct FaultLog {
    unsigned long long repairs = 0;
    Fault first;
};

inline void LogFault(FaultLog& log, int status, unsigned long long offset, const char* message) {
    if (log.repairs++ == 0) log.first = Fault{status, offset, message};
}

} // namespace qrvl::mail
