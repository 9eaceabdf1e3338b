// Collector of the MESSAGELOG table. The log worker appends one record a line:
//   date and time ^ message id (its last letter the severity) ^ source ^ text
// where the text runs to the end of the line and may itself hold "^".
#include "collectors/kx3mlagt.h"

#include <sys/types.h>

#include <cstring>
#include <ctime>

#include "agent/kx3settings.h"
#include "jni/kx3sjni.h"
#include "util/kx3util.h"

KX3_COLLECTOR_TRACE_POINTS(messagelog)
KX3_COLLECTOR_LIFETIME(messagelog)

namespace {

constexpr int kLineBufferSize = 4096;  // longer lines are read as several records
constexpr int kTraceBound = kLineBufferSize - 1;

int SeverityOf(char letter) {
    switch (letter) {
        case 'I': return 0;
        case 'W': return 1;
        case 'E': return 2;
        default: return -1;
    }
}

// Splits one line into the record. False when a field is missing; the
// fields found before it have been copied.
bool ParseRecord(char* line, kx3_messagelog_data_t& record, RAS1_EPB& epb, unsigned level) {
    char caret[] = "^";
    char newline[] = "\n";

    char* date = kx3_strtok(line, caret);
    if (date == nullptr) return false;
    KX3_CopyPad(record.msgdattime, sizeof record.msgdattime, date, static_cast<int>(std::strlen(date)));

    char* id = kx3_strtok(nullptr, caret);
    if (id == nullptr) return false;
    KX3_CopyPad(record.msgid, sizeof record.msgid, id, static_cast<int>(std::strlen(id)));

    char* source = kx3_strtok(nullptr, caret);
    if (source == nullptr) return false;
    KX3_CopyPad(record.msgsource, sizeof record.msgsource, source, static_cast<int>(std::strlen(source)));

    // A token is never empty, so the id has a last letter.
    int severity = SeverityOf(id[std::strlen(id) - 1]);
    if (severity < 0) {
        if (level & RAS1_LEVEL_ERROR)
            RAS1_Printf(epb, __LINE__, "Error: could not determine severity from [%.*s]", kTraceBound, id);
        severity = 2;
    }
    record.severity = severity;

    char* text = kx3_strtok(nullptr, newline);
    if (text == nullptr) return false;
    KX3_CopyPad(record.msgtext, sizeof record.msgtext, text, static_cast<int>(std::strlen(text)));

    // The line holds one newline at most, so this ends it and gives the
    // thread's tokenizer slot back instead of leaving it pointing into the
    // line buffer.
    kx3_strtok(nullptr, newline);
    return true;
}

}  // namespace

int kx3_messagelog_agent::TakeSampleConstructor() {
    unsigned level = RAS1_Sync(epbTakeSampleConstructor);
    if (level & RAS1_LEVEL_FLOW) RAS1_Event(epbTakeSampleConstructor, __LINE__, RAS1_EVENT_ENTRY);
    msgFile_ = std::fopen(KX3_MsgFileName, "r");
    if (msgFile_ == nullptr) {
        if (level & RAS1_LEVEL_ERROR)
            RAS1_Printf(epbTakeSampleConstructor, __LINE__, "Error: cannot open file [%s]", KX3_MsgFileName);
    } else if (level & RAS1_LEVEL_DETAIL) {
        RAS1_Printf(epbTakeSampleConstructor, __LINE__, "Opened file [%s]", KX3_MsgFileName);
    }
    if (level & RAS1_LEVEL_FLOW) RAS1_Event(epbTakeSampleConstructor, __LINE__, RAS1_EVENT_EXIT);
    return 0;
}

void kx3_messagelog_agent::TakeSampleDestructor() {
    unsigned level = RAS1_Sync(epbTakeSampleDestructor);
    if (level & RAS1_LEVEL_FLOW) RAS1_Event(epbTakeSampleDestructor, __LINE__, RAS1_EVENT_ENTRY);
    if (msgFile_ != nullptr) {
        std::fclose(msgFile_);
        msgFile_ = nullptr;
    }
    if (level & RAS1_LEVEL_FLOW) RAS1_Event(epbTakeSampleDestructor, __LINE__, RAS1_EVENT_EXIT);
}

void kx3_messagelog_agent::TakeSample() {
    RAS1_EPB& epb = epbTakeSample;
    unsigned level = RAS1_Sync(epb);
    if (level & RAS1_LEVEL_FLOW) RAS1_Event(epb, __LINE__, RAS1_EVENT_ENTRY);

    struct timespec start;
    BSS1_GetTime(&start);

    if (msgFile_ == nullptr) {
        if (level & RAS1_LEVEL_FLOW) RAS1_Event(epb, __LINE__, RAS1_EVENT_EXIT);
        return;
    }

    kx3_messagelog_data_t record;
    std::memset(&record, 0, sizeof record);
    KX3_CopyPad(record.originnode, sizeof record.originnode, HOA_GetOriginnode());
    TimeSince70ToTremac(static_cast<long>(std::time(nullptr)), record.sdate_time);

    // The end of the file is sticky in the C library: forget it, so that the
    // lines appended since the last sample are read.
    std::clearerr(msgFile_);

    char line[kLineBufferSize];
    for (;;) {
        const off_t lineStart = ftello(msgFile_);
        if (std::fgets(line, sizeof line, msgFile_) == nullptr) break;
        // The end of the file came before the newline: the log worker is
        // still writing this record. Leave it whole for the next sample.
        if (std::feof(msgFile_) && lineStart >= 0 && fseeko(msgFile_, lineStart, SEEK_SET) == 0) break;

        if (level & RAS1_LEVEL_DETAIL) RAS1_Printf(epb, __LINE__, "File Record [%.*s]", kTraceBound, line);
        if (!ParseRecord(line, record, epb, level)) {
            // The line is consumed; the rest of the file waits for the next sample.
            if (level & RAS1_LEVEL_ERROR)
                RAS1_Printf(epb, __LINE__, "Error: parsing record [%.*s]", kTraceBound, line);
            break;
        }
        AddData(&record, 1);  // a refused row does not end the sample
    }

    SimpleJNI::global_agent_stats.AddRequest(start);
    if (level & RAS1_LEVEL_FLOW) RAS1_Event(epb, __LINE__, RAS1_EVENT_EXIT);
}
