// The MESSAGELOG collector through the framework's requests, on real message
// files in a temporary folder: fields and padding, severities, reading on
// from the last sample, malformed and overlong lines, a file that is missing
// or empty, and several requests on one file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "base/kx3settings.h"
#include "collectors/kx3mlrecord.h"
#include "hoa.h"
#include "jni/kx3sjni.h"
#include "kx3loadtables.h"
#include "kx3svcrows.h"
#include "tables/kx3tables.h"
#include "temp_dir.h"
#include "trace_capture.h"

namespace {

using Row = kx3_messagelog_data_t;

// Each test starts from a reset framework with all tables loaded and two workers. The message file
// name points at kx3msg.log in the test's own temporary folder, and the global name is restored
// afterwards.
class MessageLog : public ::testing::Test {
protected:
    void SetUp() override {
        // Saved before anything changes it, so TearDown can put back the name whatever path the
        // test set.
        std::memcpy(savedFileName_, KX3_MsgFileName, sizeof savedFileName_);
        hoa::ResetForTest();
        ASSERT_EQ(LoadAllTables(), 0);
        hoa::StartWorkers(2);
        UseFile(dir_.File("kx3msg.log"));
    }
    void TearDown() override {
        hoa::ResetForTest();
        std::memcpy(KX3_MsgFileName, savedFileName_, sizeof savedFileName_);
    }

    void UseFile(const std::string& path) {
        // The whole buffer is zeroed, and at most its size less one is copied, so the name always
        // ends in a zero byte; a longer path is cut.
        std::memset(KX3_MsgFileName, 0, sizeof KX3_MsgFileName);
        std::strncpy(KX3_MsgFileName, path.c_str(), sizeof KX3_MsgFileName - 1);
    }
    std::string Path() const { return KX3_MsgFileName; }
    // Write cuts the same file to the new text in place, and Append adds at its end, the way a
    // logger grows the file between samples.
    void Write(const std::string& text) const { std::ofstream(Path(), std::ios::binary | std::ios::trunc) << text; }
    void Append(const std::string& text) const { std::ofstream(Path(), std::ios::binary | std::ios::app) << text; }

    // On failure this returns 0 and marks the test failed, with the error text.
    unsigned long Open() {
        std::string error;
        unsigned long id = hoa::OpenRequest("MESSAGELOG", {}, &error);
        EXPECT_NE(id, 0u) << error;
        return id;
    }
    hoa::Sample Take(unsigned long id) {
        hoa::Sample sample;
        std::string error;
        EXPECT_TRUE(hoa::SampleRequest(id, &sample, &error)) << error;
        return sample;
    }
    void Close(unsigned long id) {
        std::string error;
        EXPECT_TRUE(hoa::CloseRequest(id, &error)) << error;
    }
    // Message texts with trailing blanks removed; a text of blanks only becomes empty, since npos
    // + 1 is 0.
    static std::vector<std::string> Texts(const hoa::Sample& sample) {
        std::vector<std::string> texts;
        for (int i = 0; i < sample.count; ++i) {
            std::string text = Text(RowAt<Row>(sample, i).msgtext);
            texts.push_back(text.substr(0, text.find_last_not_of(' ') + 1));
        }
        return texts;
    }
    // Requests counted by the JNI layer's global statistics; tests compare it before and after a
    // sample.
    static int Counted() { return SimpleJNI::global_agent_stats.GetRequestCount(); }

    TempDir dir_;

private:
    char savedFileName_[sizeof KX3_MsgFileName];
};

// One whole record: a 16-digit date, the identifier, the source "kx3LogWorker" and the text,
// joined by '^' and ended by a newline.
std::string Line(const std::string& text, const std::string& id = "KX31036I") {
    return "1250101120000000^" + id + "^kx3LogWorker^" + text + "\n";
}

TEST_F(MessageLog, FieldsArePaddedToTheirColumnsAndTheNewlineIsNotPartOfTheText) {
    Write("20070625063404^KX31036I^kx3LW^Link up\n");
    const unsigned long id = Open();
    const hoa::Sample sample = Take(id);
    Close(id);

    ASSERT_EQ(sample.count, 1);
    const Row row = RowAt<Row>(sample, 0);
    EXPECT_EQ(Text(row.msgdattime), "20070625063404  ");
    EXPECT_EQ(Text(row.msgid), Padded("KX31036I", 32));
    EXPECT_EQ(Text(row.msgid).size() - 8, 24u);
    EXPECT_EQ(row.severity, 0);
    EXPECT_EQ(Text(row.msgsource), Padded("kx3LW", 512));
    EXPECT_EQ(Text(row.msgtext), Padded("Link up", 1024));
    EXPECT_EQ(Text(row.originnode), Padded(HOA_GetOriginnode(), 32));
    EXPECT_TRUE(Text(row.sdate_time).find_first_not_of("0123456789") == std::string::npos) << Text(row.sdate_time);
}

TEST_F(MessageLog, SeverityComesFromTheLastLetterOfTheIdentifier) {
    struct Case {
        const char* id;
        int severity;
        bool traced;
    };
    const std::vector<Case> cases = {
        {"KX31036I", 0, false}, {"KX31037W", 1, false}, {"KX31038E", 2, false},
        {"KX31039X", 2, true},  {"KX3103i", 2, true},   {"9", 2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        Write(Line("text", c.id));
        TraceCapture trace("error");
        const unsigned long id = Open();
        const hoa::Sample sample = Take(id);
        Close(id);
        ASSERT_EQ(sample.count, 1) << "the row is added whatever its letter";
        EXPECT_EQ(RowAt<Row>(sample, 0).severity, c.severity);
        const std::vector<std::string> errors = trace.Texts("kx3mlagt", "TakeSample");
        if (c.traced)
            EXPECT_EQ(errors, std::vector<std::string>{"Error: could not determine severity from [" + std::string(c.id) + "]"});
        else
            EXPECT_TRUE(errors.empty());
    }
}

// The request keeps its place in the file: a sample with nothing new is empty, and the next one
// gives only the appended line.
TEST_F(MessageLog, EachSampleReadsTheLinesAddedSinceTheOneBefore) {
    Write(Line("one") + Line("two") + Line("three"));
    const unsigned long id = Open();
    EXPECT_EQ(Texts(Take(id)), (std::vector<std::string>{"one", "two", "three"}));
    EXPECT_EQ(Take(id).count, 0);
    Append(Line("four"));
    EXPECT_EQ(Texts(Take(id)), std::vector<std::string>{"four"});
    EXPECT_EQ(Take(id).count, 0);
    Close(id);
}

TEST_F(MessageLog, RowsOfOneSampleShareOriginNodeAndSampleTime) {
    Write(Line("one") + Line("two"));
    const unsigned long id = Open();
    const hoa::Sample sample = Take(id);
    Close(id);
    ASSERT_EQ(sample.count, 2);
    EXPECT_EQ(Text(RowAt<Row>(sample, 0).sdate_time), Text(RowAt<Row>(sample, 1).sdate_time));
    EXPECT_EQ(Text(RowAt<Row>(sample, 0).originnode), Text(RowAt<Row>(sample, 1).originnode));
}

// Only the first three carets split fields; later carets stay part of the text.
TEST_F(MessageLog, ACaretInsideTheTextKeepsTheTextWhole) {
    Write(Line("a^b ^ c^"));
    const unsigned long id = Open();
    const hoa::Sample sample = Take(id);
    Close(id);
    ASSERT_EQ(sample.count, 1);
    EXPECT_EQ(Text(RowAt<Row>(sample, 0).msgtext), Padded("a^b ^ c^", 1024));
    EXPECT_EQ(Text(RowAt<Row>(sample, 0).msgsource), Padded("kx3LogWorker", 512));
}

// A line with only three fields ends the sample. The rows before it are handed over and the sample
// is counted. The bad line is dropped, and the next sample starts after it.
TEST_F(MessageLog, AMalformedLineEndsTheSampleAndTheRestWaitsForTheNext) {
    Write(Line("one") + Line("two") + "1250101120000000^KX31036I^kx3LogWorker\n" + Line("after"));
    TraceCapture trace("error");
    const int counted = Counted();
    const unsigned long id = Open();
    EXPECT_EQ(Texts(Take(id)), (std::vector<std::string>{"one", "two"}));
    EXPECT_EQ(Counted(), counted + 1) << "a sample ended by a bad line is counted";
    // The tokenizer has cut the line at its first separator.
    EXPECT_EQ(trace.Texts("kx3mlagt", "TakeSample"),
              std::vector<std::string>{"Error: parsing record [1250101120000000]"});
    EXPECT_EQ(Texts(Take(id)), std::vector<std::string>{"after"}) << "the bad line is not read again";
    Close(id);
}

TEST_F(MessageLog, FieldsLongerThanTheirColumnsAreCut) {
    // Each field is longer than its column (16, 32, 512 and 1024 characters), and each is cut to
    // the column's length.
    const std::string date(20, '1'), id(40, 'I'), source(600, 's'), text(1100, 't');
    Write(date + "^" + id + "^" + source + "^" + text + "\n");
    const unsigned long request = Open();
    const hoa::Sample sample = Take(request);
    Close(request);
    ASSERT_EQ(sample.count, 1);
    const Row row = RowAt<Row>(sample, 0);
    EXPECT_EQ(Text(row.msgdattime), date.substr(0, 16));
    EXPECT_EQ(Text(row.msgid), id.substr(0, 32));
    EXPECT_EQ(Text(row.msgsource), source.substr(0, 512));
    EXPECT_EQ(Text(row.msgtext), text.substr(0, 1024));
    EXPECT_EQ(row.severity, 0);
}

TEST_F(MessageLog, ALineLongerThanTheBufferKeepsItsHeadAndSkipsItsRestWithOneMessage) {
    // 5,000 characters of text: the first 4,095 bytes of the line are the
    // record; the rest of the line is skipped, with one error.
    const std::string head = "1250101120000000^KX31036I^kx3LogWorker^";
    // The 39-byte head plus 5,000 x's give a text cut to its 1024-character column. The next line
    // is still read whole in the same sample.
    Write(head + std::string(5000, 'x') + "\n" + Line("next"));
    TraceCapture trace("error");
    const unsigned long id = Open();
    const hoa::Sample first = Take(id);
    ASSERT_EQ(first.count, 2);
    EXPECT_EQ(Text(RowAt<Row>(first, 0).msgtext), std::string(1024, 'x'));
    EXPECT_EQ(Texts(first)[1], "next");
    EXPECT_EQ(trace.Texts("kx3mlagt", "TakeSample"),
              std::vector<std::string>{"Error: line longer than 4095 bytes in file [" + Path() +
                                       "]; the rest of the line is skipped"});
    EXPECT_EQ(Take(id).count, 0);
    Close(id);
}

// The overlong line has no newline yet, but its head is handed over at once. Bytes appended up to
// the newline are then skipped across later samples, with only the one error for the line.
TEST_F(MessageLog, TheRestOfAnOverlongLineStillBeingWrittenIsSkippedInLaterSamples) {
    const std::string head = "1250101120000000^KX31036I^kx3LogWorker^";
    Write(head + std::string(6000, 'y'));
    TraceCapture trace("error");
    const unsigned long id = Open();
    EXPECT_EQ(Take(id).count, 1) << "the head is whole";
    Append(std::string(70000, 'z'));
    EXPECT_EQ(Take(id).count, 0) << "still the same line";
    Append("zzz\n" + Line("after"));
    EXPECT_EQ(Texts(Take(id)), std::vector<std::string>{"after"});
    EXPECT_EQ(trace.Texts("kx3mlagt", "TakeSample").size(), 1u) << "one message for the line";
    Close(id);
}

// With bound + 5 lines, the first sample stops at the bound, and the next gives the five left
// over, in file order.
TEST_F(MessageLog, ASampleHandsOverAtMostItsBoundAndTheRestComesNextInOrder) {
    const int bound = kx3messagelog::kMaxRowsPerSample;
    std::string file;
    for (int i = 0; i < bound + 5; ++i) file += Line("record " + std::to_string(i));
    Write(file);
    const unsigned long id = Open();
    const std::vector<std::string> first = Texts(Take(id));
    ASSERT_EQ(first.size(), static_cast<size_t>(bound));
    EXPECT_EQ(first.front(), "record 0");
    EXPECT_EQ(first.back(), "record " + std::to_string(bound - 1));
    EXPECT_EQ(Texts(Take(id)), (std::vector<std::string>{"record " + std::to_string(bound),
                                                          "record " + std::to_string(bound + 1),
                                                          "record " + std::to_string(bound + 2),
                                                          "record " + std::to_string(bound + 3),
                                                          "record " + std::to_string(bound + 4)}));
    EXPECT_EQ(Take(id).count, 0);
    Close(id);
}

// After the file becomes shorter than the request's position, reading starts again at the
// beginning, then carries on normally with appended lines.
TEST_F(MessageLog, AFileTruncatedInPlaceIsReadAgainFromItsStart) {
    Write(Line("one") + Line("two") + Line("three"));
    const unsigned long id = Open();
    EXPECT_EQ(Take(id).count, 3);
    Write(Line("new"));  // the same file, cut and written again
    EXPECT_EQ(Texts(Take(id)), std::vector<std::string>{"new"});
    Append(Line("appended"));
    EXPECT_EQ(Texts(Take(id)), std::vector<std::string>{"appended"});
    Close(id);
}

// A FIFO, a directory and /dev/zero are each refused when the request opens, with one error. Each
// gives no rows and is not counted.
TEST_F(MessageLog, AMessageFileThatIsNotARegularFileIsNeverOpened) {
    const std::string fifo = dir_.File("fifo.log");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // A writer holds the pipe open, so that an open of it would not block.
    const int writer = open(fifo.c_str(), O_RDWR | O_NONBLOCK);
    ASSERT_GE(writer, 0);
    const std::string directory = dir_.File("folder");
    ASSERT_EQ(mkdir(directory.c_str(), 0700), 0);
    std::vector<ColumnInfo> columns;  // describing makes a row object of its own
    // Described before the capture starts, so the only constructor texts checked are the request's
    // own.
    ASSERT_TRUE(hoa::DescribeTable("MESSAGELOG", &columns, nullptr));
    for (const std::string& path : {fifo, directory, std::string("/dev/zero")}) {
        SCOPED_TRACE(path);
        UseFile(path);
        TraceCapture trace("error,kx3mlagt=error+detail");
        const int counted = Counted();
        const unsigned long id = Open();
        EXPECT_EQ(trace.Texts("kx3mlagt", "TakeSampleConstructor"),
                  std::vector<std::string>{"Error: cannot open file [" + path + "]: not a regular file"});
        EXPECT_EQ(Take(id).count, 0);
        EXPECT_EQ(Counted(), counted);
        Close(id);
    }
    close(writer);
}

// A last line without its newline is not handed over; once the newline arrives, it is read as one
// whole record.
TEST_F(MessageLog, ALastLineWithoutItsNewlineWaitsUntilItIsWhole) {
    Write(Line("one") + "1250101120000000^KX31036I^kx3LogWorker^half of a rec");
    const unsigned long id = Open();
    EXPECT_EQ(Texts(Take(id)), std::vector<std::string>{"one"});
    EXPECT_EQ(Take(id).count, 0) << "still being written";
    Append("ord\n");
    EXPECT_EQ(Texts(Take(id)), std::vector<std::string>{"half of a record"});
    Close(id);
}

// An empty regular file opens, so its sample is counted even though it has no rows.
TEST_F(MessageLog, AnEmptyFileGivesNoRowsButIsCounted) {
    Write("");
    const int counted = Counted();
    const unsigned long id = Open();
    EXPECT_EQ(Take(id).count, 0);
    EXPECT_EQ(Counted(), counted + 1);
    Close(id);
}

// A request opened while the file is missing stays without rows, even after the file appears. Only
// a request opened later finds and reads it.
TEST_F(MessageLog, AFileMissingWhenTheRequestOpensNeverShowsRows) {
    std::vector<ColumnInfo> columns;  // describing makes a row object of its own
    ASSERT_TRUE(hoa::DescribeTable("MESSAGELOG", &columns, nullptr));
    TraceCapture trace("error,kx3mlagt=error+detail");
    const int counted = Counted();
    const unsigned long id = Open();
    EXPECT_EQ(trace.Texts("kx3mlagt", "TakeSampleConstructor"),
              std::vector<std::string>{"Error: cannot open file [" + Path() + "]"});
    EXPECT_EQ(Take(id).count, 0);
    Write(Line("created later"));
    EXPECT_EQ(Take(id).count, 0);
    EXPECT_EQ(Counted(), counted) << "samples without a file are not counted";

    // This new request opens the file that now exists and reads it from the start.
    const unsigned long later = Open();
    EXPECT_EQ(trace.Texts("kx3mlagt", "TakeSampleConstructor").back(), "Opened file [" + Path() + "]");
    EXPECT_EQ(Texts(Take(later)), std::vector<std::string>{"created later"});
    Close(later);
    Close(id);
}

// Each request keeps its own position: the second starts at the beginning and reads all three
// lines, while the first gets only the new one.
TEST_F(MessageLog, SeveralRequestsReadOneFileEachFromItsOwnPosition) {
    Write(Line("one") + Line("two"));
    const unsigned long first = Open();
    EXPECT_EQ(Texts(Take(first)), (std::vector<std::string>{"one", "two"}));
    Append(Line("three"));
    const unsigned long second = Open();
    EXPECT_EQ(Texts(Take(second)), (std::vector<std::string>{"one", "two", "three"}));
    EXPECT_EQ(Texts(Take(first)), std::vector<std::string>{"three"});
    Close(first);
    Close(second);
}

TEST_F(MessageLog, RequestsSampledAtOnceOnDifferentThreadsEachGetEveryLineIntact) {
    std::string file;
    std::vector<std::string> expected;
    for (int i = 0; i < 300; ++i) {
        expected.push_back("record " + std::to_string(i) + " ^ with a caret");
        file += Line(expected.back(), i % 2 ? "KX31037W" : "KX31036I");
    }
    Write(file);
    constexpr int kRequests = 4;
    std::vector<unsigned long> ids;
    for (int i = 0; i < kRequests; ++i) ids.push_back(Open());
    std::vector<hoa::Sample> samples(kRequests);
    std::vector<std::thread> threads;
    for (int i = 0; i < kRequests; ++i)
        threads.emplace_back([&, i] {
            std::string error;
            // The result is not checked here; the texts and severities compared after the join
            // show whether the sample worked.
            hoa::SampleRequest(ids[i], &samples[i], &error);
        });
    for (std::thread& t : threads) t.join();
    for (int i = 0; i < kRequests; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(Texts(samples[i]), expected);
        for (int r = 0; r < samples[i].count; ++r) EXPECT_EQ(RowAt<Row>(samples[i], r).severity, r % 2);
        Close(ids[i]);
    }
}

// Each of the collector's texts is written at its own level and only there:
// "Opened file" and "File Record" at detail, "cannot open file" at error.
TEST_F(MessageLog, EachTextIsTracedAtItsOwnLevelOnly) {
    std::vector<ColumnInfo> columns;  // describing makes a row object of its own
    ASSERT_TRUE(hoa::DescribeTable("MESSAGELOG", &columns, nullptr));
    Write(Line("one"));
    const std::string missing = dir_.File("absent.log");
    struct Case {
        const char* levels;
        bool detail, error;
    };
    // Texts are traced only at the levels turned on for kx3mlagt; flow+row turns on neither detail
    // nor error.
    for (const Case& c : {Case{"error,kx3mlagt=detail", true, false}, Case{"error,kx3mlagt=error", false, true},
                          Case{"error,kx3mlagt=flow+row", false, false}, Case{"error,kx3mlagt=detail+error", true, true}}) {
        SCOPED_TRACE(c.levels);
        TraceCapture trace(c.levels);
        UseFile(dir_.File("kx3msg.log"));
        const unsigned long present = Open();
        Take(present);
        Close(present);
        UseFile(missing);
        const unsigned long absent = Open();
        Close(absent);
        std::vector<std::string> texts;
        // Entry and Exit texts are left out, and constructor texts come before sample texts, which
        // fixes the expected order.
        for (const std::string& function : {"TakeSampleConstructor", "TakeSample"})
            for (const std::string& text : trace.Texts("kx3mlagt", function))
                if (text != "Entry" && text != "Exit") texts.push_back(text);
        std::vector<std::string> expected;
        // The detail text of the present file comes first, then the error of the missing one, then
        // the record read by the sample.
        if (c.detail) expected.push_back("Opened file [" + dir_.File("kx3msg.log") + "]");
        if (c.error) expected.push_back("Error: cannot open file [" + missing + "]");
        // The trace folds the line's newline into a blank.
        if (c.detail) expected.push_back("File Record [1250101120000000^KX31036I^kx3LogWorker^one ]");
        EXPECT_EQ(texts, expected);
    }
}

}  // namespace
