// libFuzzer target for the MESSAGELOG record parser. The input is taken as
// the message file: it is cut into lines the way the collector reads them
// (fgets into the collector's buffer: up to and including a newline, at most
// kLineBufferSize - 1 bytes) and every line is parsed on its own. Besides
// crashes and undefined behaviour it checks each record against a plain
// reading of the line and that the parser leaves no tokenizer state behind.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "collectors/kx3mlrecord.h"
#include "tables/kx3trace.h"
#include "util/kx3util.h"

namespace {

using kx3messagelog::kLineBufferSize;

RAS1_EPB epb("kx3mlagt", "TakeSample", KX3_TRACE_BUILD);

// The field as the record holds it: cut at its width, blank-padded.
std::string Padded(const std::string& value, size_t width) {
    std::string field = value.substr(0, width);
    field.resize(width, ' ');
    return field;
}

// The next token of text from at: delimiters skipped, then up to the next
// delimiter or the end. Empty when none is left.
std::string NextToken(const std::string& text, size_t* at, char delimiter) {
    size_t start = text.find_first_not_of(delimiter, *at);
    if (start == std::string::npos) {
        *at = text.size();
        return "";
    }
    size_t end = text.find(delimiter, start);
    if (end == std::string::npos) end = text.size();
    *at = end < text.size() ? end + 1 : end;
    return text.substr(start, end - start);
}

void Check(bool holds) {
    if (!holds) std::abort();
}

void ParseOneLine(const char* bytes, size_t length) {
    char line[kLineBufferSize];
    std::memcpy(line, bytes, length);
    line[length] = '\0';
    const std::string text(line);  // what the parser sees: up to the first zero byte

    kx3_messagelog_data_t record;
    std::memset(&record, 0, sizeof record);
    const bool complete = kx3messagelog::ParseRecord(line, record, epb, RAS1_Sync(epb));

    // No string may stay in progress on this thread once the parser returns.
    char caret[] = "^";
    Check(kx3_strtok(nullptr, caret) == nullptr);

    size_t at = 0;
    const std::string date = NextToken(text, &at, '^');
    const std::string id = NextToken(text, &at, '^');
    const std::string source = NextToken(text, &at, '^');
    const std::string message = NextToken(text, &at, '\n');
    Check(complete == (!date.empty() && !id.empty() && !source.empty() && !message.empty()));
    if (!complete) return;

    Check(std::string(record.msgdattime, sizeof record.msgdattime) == Padded(date, sizeof record.msgdattime));
    Check(std::string(record.msgid, sizeof record.msgid) == Padded(id, sizeof record.msgid));
    Check(std::string(record.msgsource, sizeof record.msgsource) == Padded(source, sizeof record.msgsource));
    Check(std::string(record.msgtext, sizeof record.msgtext) == Padded(message, sizeof record.msgtext));
    const char last = id.back();
    Check(record.severity == (last == 'I' ? 0 : last == 'W' ? 1 : 2));
    // The fields the parser does not own stay as they were: a field written
    // past its width would show here, where AddressSanitizer cannot see it.
    for (char c : std::string(record.originnode, sizeof record.originnode)) Check(c == '\0');
    for (char c : std::string(record.sdate_time, sizeof record.sdate_time)) Check(c == '\0');
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const char* bytes = reinterpret_cast<const char*>(data);
    size_t start = 0;
    while (start < size) {
        size_t length = 0;
        while (start + length < size && length < static_cast<size_t>(kLineBufferSize - 1)) {
            if (bytes[start + length++] == '\n') break;
        }
        ParseOneLine(bytes + start, length);
        start += length;
    }
    return 0;
}
