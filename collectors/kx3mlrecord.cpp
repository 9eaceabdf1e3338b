// The MESSAGELOG record parser, on its own so that it can be exercised
// without a request.
#include "collectors/kx3mlrecord.h"

#include <cstring>

#include "util/kx3util.h"

namespace kx3messagelog {
namespace {

constexpr int kTraceBound = kLineBufferSize - 1;

int SeverityOf(char letter) {
    switch (letter) {
        case 'I': return 0;
        case 'W': return 1;
        case 'E': return 2;
        default: return -1;
    }
}

}  // namespace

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

}  // namespace kx3messagelog
