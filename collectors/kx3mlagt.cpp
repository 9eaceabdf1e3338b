// Collector of the MESSAGELOG table. The log worker appends one record a line
// (collectors/kx3mlrecord.h reads it).
#include "collectors/kx3mlagt.h"

#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

#include "base/kx3settings.h"
#include "platform.h"
#include "collectors/kx3frame.h"
#include "collectors/kx3mlrecord.h"
#include "jni/kx3sjni.h"
#include "util/kx3util.h"
#include "ras1_flow.h"

KX3_COLLECTOR_TRACE_POINTS(messagelog)
KX3_COLLECTOR_LIFETIME(messagelog)

namespace {

using kx3messagelog::kLineBufferSize;
using kx3messagelog::kMaxRowsPerSample;
constexpr int kTraceBound = kLineBufferSize - 1;

}  // namespace

int kx3_messagelog_agent::TakeSampleConstructor() {
    unsigned level = RAS1_Sync(epbTakeSampleConstructor);
    FlowTrace flow(epbTakeSampleConstructor, level);
    skippingLine_ = false;
    bool notRegular = false;
    msgFile_ = kx3host::platform::OpenRegularFile(KX3_MsgFileName, &notRegular);
    if (msgFile_ == nullptr) {
        if (level & RAS1_LEVEL_ERROR)
            RAS1_Printf(epbTakeSampleConstructor, __LINE__, "Error: cannot open file [%s]%s", KX3_MsgFileName,
                        notRegular ? ": not a regular file" : "");
    } else if (level & RAS1_LEVEL_DETAIL) {
        RAS1_Printf(epbTakeSampleConstructor, __LINE__, "Opened file [%s]", KX3_MsgFileName);
    }
    return 0;
}

void kx3_messagelog_agent::TakeSampleDestructor() {
    unsigned level = RAS1_Sync(epbTakeSampleDestructor);
    FlowTrace flow(epbTakeSampleDestructor, level);
    if (msgFile_ != nullptr) {
        std::fclose(msgFile_);
        msgFile_ = nullptr;
    }
}

void kx3_messagelog_agent::TakeSample() {
    RAS1_EPB& epb = epbTakeSample;
    kx3frame::SampleStart sample(epb);
    const unsigned level = sample.level;

    if (msgFile_ == nullptr) {
        return;
    }

    kx3_messagelog_data_t record;
    std::memset(&record, 0, sizeof record);
    KX3_CopyPad(record.originnode, sizeof record.originnode, HOA_GetOriginnode());
    TimeSince70ToTremac(static_cast<long>(std::time(nullptr)), record.sdate_time);

    // The end of the file is sticky in the C library: forget it, so that the
    // lines appended since the last sample are read.
    std::clearerr(msgFile_);

    // A file cut in place (shorter than where this request stands) has been
    // written anew: read it again from its start.
    struct stat info;
    const off_t position = ftello(msgFile_);
    if (::fstat(fileno(msgFile_), &info) == 0 && position >= 0 && info.st_size < position) {
        if (level & RAS1_LEVEL_DETAIL)
            RAS1_Printf(epb, __LINE__, "File [%s] is shorter than before; reading it from its start",
                        KX3_MsgFileName);
        fseeko(msgFile_, 0, SEEK_SET);
        skippingLine_ = false;
    }

    char line[kLineBufferSize];
    int rows = 0;
    // Lines past the bound wait, in order, for the next sample.
    while (rows < kMaxRowsPerSample) {
        if (skippingLine_ && !SkipRestOfLine()) break;
        const off_t lineStart = ftello(msgFile_);
        if (std::fgets(line, sizeof line, msgFile_) == nullptr) break;
        // Bytes taken from the file, which counts a zero byte in the line too.
        const off_t lineEnd = ftello(msgFile_);
        const size_t length = lineStart >= 0 && lineEnd > lineStart ? static_cast<size_t>(lineEnd - lineStart)
                                                                    : std::strlen(line);
        const bool whole = length > 0 && line[length - 1] == '\n';
        // The end of the file came before the newline: the log worker is
        // still writing this record. Leave it whole for the next sample.
        if (!whole && std::feof(msgFile_) && lineStart >= 0 && fseeko(msgFile_, lineStart, SEEK_SET) == 0) break;
        if (!whole && !std::feof(msgFile_)) {
            // The buffer is full before the line ends: keep its head as the
            // record and skip the rest of the line, with one message.
            if (level & RAS1_LEVEL_ERROR)
                RAS1_Printf(epb, __LINE__,
                            "Error: line longer than %d bytes in file [%s]; the rest of the line is skipped",
                            kTraceBound, KX3_MsgFileName);
            skippingLine_ = true;
        }

        if (level & RAS1_LEVEL_DETAIL) RAS1_Printf(epb, __LINE__, "File Record [%.*s]", kTraceBound, line);
        if (!kx3messagelog::ParseRecord(line, record, epb, level)) {
            // The line is consumed; the rest of the file waits for the next sample.
            if (level & RAS1_LEVEL_ERROR)
                RAS1_Printf(epb, __LINE__, "Error: parsing record [%.*s]", kTraceBound, line);
            break;
        }
        AddData(&record, 1);  // a refused row does not end the sample
        ++rows;
    }

    SimpleJNI::global_agent_stats.AddRequest(sample.time);
}

bool kx3_messagelog_agent::SkipRestOfLine() {
    char chunk[kLineBufferSize];
    while (std::fgets(chunk, sizeof chunk, msgFile_) != nullptr) {
        const size_t length = std::strlen(chunk);
        if (length > 0 && chunk[length - 1] == '\n') {
            skippingLine_ = false;
            return true;
        }
    }
    return false;
}
