// What the HTTP face writes: JSON of tables and rows, and both metrics text
// formats, byte for byte.
#include <gtest/gtest.h>

#include <cstring>

#include "hoa_http_render.h"
#include "test_table.h"

namespace {

using hoa::http::Family;
using hoa::http::MetricsFormat;

// Offsets and widths lay out a 30-byte row: name in bytes 0–15, count in 16–19, code in 20–29. The
// bounds test below relies on count ending at 20 and code at 30.
const std::vector<ColumnInfo> kColumns = {
    {"name", 0, 16, COLUMN_TYPE_TEXT},
    {"count", 16, 4, COLUMN_TYPE_INTEGER},
    {"code", 20, 10, COLUMN_TYPE_CHARACTER},
};

// Packs the rows back to back into one byte buffer, with rowLength and count matching them, as the
// renderers read a sample. The memcpy is skipped for no rows because data() may then be null, and
// memcpy from null is undefined even for zero bytes.
hoa::Sample SampleOf(const std::vector<TestRow>& rows) {
    hoa::Sample sample;
    sample.table = "TESTTAB";
    sample.rowLength = sizeof(TestRow);
    sample.count = static_cast<int>(rows.size());
    sample.rows.resize(rows.size() * sizeof(TestRow));
    if (!rows.empty()) std::memcpy(sample.rows.data(), rows.data(), sample.rows.size());
    return sample;
}

TEST(HttpRender, TablesListTheirColumnsWithLabelTypeAndWidth) {
    // Each table becomes an object with its columns in the given order, and type is written as the
    // column type's numeric value. A table with no columns still appears, with an empty columns
    // array.
    EXPECT_EQ("[{\"table\":\"TESTTAB\",\"columns\":[{\"label\":\"name\",\"type\":12,\"width\":16},"
              "{\"label\":\"count\",\"type\":3,\"width\":4},{\"label\":\"code\",\"type\":9,\"width\":10}]},"
              "{\"table\":\"EMPTY\",\"columns\":[]}]\n",
              hoa::http::TablesJson({{"TESTTAB", kColumns}, {"EMPTY", {}}}));
    // No tables at all still give a valid JSON array and the trailing newline.
    EXPECT_EQ("[]\n", hoa::http::TablesJson({}));
}

TEST(HttpRender, RowsAreObjectsWithTrimmedEscapedTextAndIntegerNumbers) {
    // Every byte of name and code is used, so the renderer must stop at each column's width rather
    // than look for a terminator.
    TestRow full = MakeRow("abcdefghijklmnop", -5, "0123456789");  // full width, no terminators
    hoa::Sample sample = SampleOf({MakeRow("q\"b\\s", 7, "X"), full, MakeRow("\t\xe9", 0, "")});
    EXPECT_EQ("{\"table\":\"TESTTAB\",\"rows\":["
              "{\"name\":\"q\\\"b\\\\s\",\"count\":7,\"code\":\"X\"},"
              "{\"name\":\"abcdefghijklmnop\",\"count\":-5,\"code\":\"0123456789\"},"
              "{\"name\":\"\\t\\u00e9\",\"count\":0,\"code\":\"\"}]}\n",
              hoa::http::RowsJson("TESTTAB", kColumns, sample));
    // A sample with no rows still yields the table object, with an empty rows array.
    EXPECT_EQ("{\"table\":\"TESTTAB\",\"rows\":[]}\n", hoa::http::RowsJson("TESTTAB", kColumns, SampleOf({})));
}

TEST(HttpRender, RowsNeverReadPastTheSample) {
    hoa::Sample sample = SampleOf({MakeRow("a", 1, "A")});
    // The buffer holds one row but the count claims five. The expected output has no rows at all,
    // not the one that is there, so a count the buffer cannot back drops the whole list.
    sample.count = 5;  // claims more rows than it holds
    EXPECT_EQ("{\"table\":\"TESTTAB\",\"rows\":[]}\n", hoa::http::RowsJson("TESTTAB", kColumns, sample));
    sample = SampleOf({MakeRow("a", 1, "A")});
    // With rows 18 bytes long, name (0–16) still fits. count would end at 20 and code at 30, past
    // the row, so both are written as null instead of being read.
    sample.rowLength = 18;  // shorter than the integer's and the code's end
    sample.rows.resize(18);
    EXPECT_EQ("{\"table\":\"TESTTAB\",\"rows\":[{\"name\":\"a\",\"count\":null,\"code\":null}]}\n",
              hoa::http::RowsJson("TESTTAB", kColumns, sample));
}

TEST(HttpRender, ErrorsAreOneLineOfJson) {
    // Quotes and the newline in the message are escaped, so the whole error stays on one line
    // ended by a single newline.
    EXPECT_EQ("{\"error\":\"unknown table \\\"X\\\"\\n\"}\n", hoa::http::ErrorJson("unknown table \"X\"\n"));
}

TEST(HttpRender, AcceptHeaderChoosesTheFormat) {
    struct Case {
        const char* accept;
        MetricsFormat format;
    } cases[] = {
        // What Prometheus 2.x sends.
        {"application/openmetrics-text;version=1.0.0,application/openmetrics-text;version=0.0.1;q=0.75,"
         "text/plain;version=0.0.4;q=0.5,*/*;q=0.1",
         MetricsFormat::OpenMetrics},
        {"application/openmetrics-text", MetricsFormat::OpenMetrics},
        {"Application/OpenMetrics-Text; version=1.0.0", MetricsFormat::OpenMetrics},
        {"", MetricsFormat::Classic},
        {"*/*", MetricsFormat::Classic},
        {"text/plain", MetricsFormat::Classic},
        {"text/plain;q=1, application/openmetrics-text;q=0.5", MetricsFormat::Classic},
        {"application/openmetrics-text;q=0", MetricsFormat::Classic},
        {"application/openmetrics-text;version=0.0.1", MetricsFormat::Classic},  // a version we do not write
        {",,;;q=,", MetricsFormat::Classic},
    };
    // Streaming the header text into the failure message shows which case failed.
    for (const Case& c : cases) EXPECT_EQ(c.format, hoa::http::FormatFor(c.accept)) << c.accept;
    EXPECT_STREQ("application/openmetrics-text; version=1.0.0; charset=utf-8",
                 hoa::http::ContentType(MetricsFormat::OpenMetrics));
    EXPECT_STREQ("text/plain; version=0.0.4; charset=utf-8", hoa::http::ContentType(MetricsFormat::Classic));
}

TEST(HttpRender, CountersAreNamedByFormatAndOpenMetricsEnds) {
    // One family with two series: one labelled table="A" with value 3, and one with no labels and
    // a fractional value. The help text holds a backslash and a newline to be escaped.
    Family counter{Family::Counter, "kx3_x", "Things \\ counted.\nTwice.", {{{{"table", "A"}}, 3}, {{}, 0.5}}};
    std::string classic, open;
    hoa::http::WriteFamily(&classic, counter, MetricsFormat::Classic);
    hoa::http::WriteEnd(&classic, MetricsFormat::Classic);
    hoa::http::WriteFamily(&open, counter, MetricsFormat::OpenMetrics);
    hoa::http::WriteEnd(&open, MetricsFormat::OpenMetrics);
    // The classic format puts the _total suffix on the HELP and TYPE lines as well. OpenMetrics
    // keeps the bare name there and adds _total only to the samples. Only OpenMetrics' WriteEnd
    // writes "# EOF"; the classic one adds nothing.
    EXPECT_EQ("# HELP kx3_x_total Things \\\\ counted.\\nTwice.\n# TYPE kx3_x_total counter\n"
              "kx3_x_total{table=\"A\"} 3\nkx3_x_total 0.5\n",
              classic);
    EXPECT_EQ("# HELP kx3_x Things \\\\ counted.\\nTwice.\n# TYPE kx3_x counter\n"
              "kx3_x_total{table=\"A\"} 3\nkx3_x_total 0.5\n# EOF\n",
              open);
}

TEST(HttpRender, LabelValuesAreEscapedAndUtf8) {
    struct Case {
        const char* text;
        const char* escaped;
    } cases[] = {
        {"plain", "plain"},      {"a\"b", "a\\\"b"},        {"a\\b", "a\\\\b"},
        {"a\nb", "a\\nb"},       {"caf\xc3\xa9", "caf\xc3\xa9"},  // UTF-8 stays
        {"caf\xe9", "caf\xc3\xa9"},                          // Latin-1 becomes UTF-8
        {"\xff\xc3", "\xc3\xbf\xc3\x83"},                    // a cut sequence too
    };
    // Valid UTF-8 passes through. Any other byte is taken as Latin-1 and re-encoded: 0xE9 becomes
    // C3 A9, 0xFF becomes C3 BF, and a lead byte 0xC3 with nothing after it becomes C3 83.
    for (const Case& c : cases) EXPECT_EQ(c.escaped, hoa::http::EscapeLabelValue(c.text)) << c.text;
}

TEST(HttpRender, MetricNamesHoldOnlyLowerCaseLettersDigitsAndUnderscores) {
    // Letters are lowercased and any other character becomes an underscore. A leading digit gets
    // an underscore before it, and an empty name becomes "_".
    EXPECT_EQ("wrmapp", hoa::http::MetricName("WRMAPP"));
    EXPECT_EQ("sdate_time", hoa::http::MetricName("sdate_time"));
    EXPECT_EQ("a_b_c", hoa::http::MetricName("a-b.c"));
    EXPECT_EQ("_9x", hoa::http::MetricName("9x"));
    EXPECT_EQ("_", hoa::http::MetricName(""));
}

TEST(HttpRender, EveryIntegerColumnIsAGaugeLabelledByTheKeyColumns) {
    hoa::Sample sample = SampleOf({MakeRow("alpha", 1, "A1"), MakeRow("be\"ta", -2, "B2")});
    int repeated = 0;
    // Only count is an integer column, so one family results. Its name is kx3_, the lowercased
    // table, an underscore and the lowercased column, while HELP names the column and table in
    // upper case. The values of the key column name become label values and are escaped like any
    // label.
    std::vector<Family> families = hoa::http::TableFamilies("TESTTAB", kColumns, {"name"}, sample, &repeated);
    ASSERT_EQ(1u, families.size());
    std::string text;
    hoa::http::WriteFamily(&text, families[0], MetricsFormat::Classic);
    EXPECT_EQ("# HELP kx3_testtab_count Column COUNT of table TESTTAB.\n# TYPE kx3_testtab_count gauge\n"
              "kx3_testtab_count{name=\"alpha\"} 1\nkx3_testtab_count{name=\"be\\\"ta\"} -2\n",
              text);
    EXPECT_EQ(0, repeated);

    // Without key columns every row is the same series: one stands.
    families = hoa::http::TableFamilies("TESTTAB", kColumns, {}, sample, &repeated);
    ASSERT_EQ(1u, families.size());
    ASSERT_EQ(1u, families[0].series.size());
    EXPECT_TRUE(families[0].series[0].labels.empty());
    EXPECT_EQ(1, repeated);
}

// A trend table: the key, an integer and the interval's start time.
struct TrendRow {
    // Offsets 0, 8, 12 and 28 match the column list below with no padding, since hits at offset 8
    // is already 4-aligned, so the struct is 44 bytes.
    char app[8];
    int32_t hits;
    char start[16];
    char sdate[16];
};

TEST(HttpRender, TheLatestRowStandsForASeriesWhoseLabelsRepeat) {
    const std::vector<ColumnInfo> columns = {
        {"app", 0, 8, COLUMN_TYPE_TEXT},
        {"hits", 8, 4, COLUMN_TYPE_INTEGER},
        {"starttime", 12, 16, COLUMN_TYPE_CHARACTER},
        {"sdate_time", 28, 16, COLUMN_TYPE_CHARACTER},
    };
    // Filling with blanks first leaves the unused bytes of app as spaces rather than stray memory.
    // The app name is copied without its terminator, and both times are exactly 16 characters.
    auto row = [](const char* app, int32_t hits, const char* start, const char* sdate) {
        TrendRow r;
        std::memset(&r, ' ', sizeof r);
        std::memcpy(r.app, app, std::strlen(app));
        r.hits = hits;
        std::memcpy(r.start, start, 16);
        std::memcpy(r.sdate, sdate, 16);
        return r;
    };
    // Oldest first for one application, newest first for the other; sdate_time
    // (the sample's own time) must not decide.
    std::vector<TrendRow> rows = {
        row("A", 1, "1261212100000000", "1261212999999999"), row("A", 2, "1261212110000000", "1261212000000000"),
        row("B", 7, "1261212110000000", "1261212000000000"), row("B", 6, "1261212100000000", "1261212999999999"),
        row("A", 9, "1261212110000000", "1261212000000000"),  // a tie: the earlier row stays
    };
    // Built by hand because SampleOf sizes rows for TestRow, not TrendRow.
    hoa::Sample sample;
    sample.rowLength = sizeof(TrendRow);
    sample.count = static_cast<int>(rows.size());
    sample.rows.resize(rows.size() * sizeof(TrendRow));
    std::memcpy(sample.rows.data(), rows.data(), sample.rows.size());
    int repeated = 0;
    std::vector<Family> families = hoa::http::TableFamilies("TREND", columns, {"app"}, sample, &repeated);
    ASSERT_EQ(1u, families.size());
    std::string text;
    hoa::http::WriteFamily(&text, families[0], MetricsFormat::OpenMetrics);
    // For A, rows 2 and 9 share the latest starttime and the earlier row (2) wins over row 1. For
    // B, 7 has the later starttime, so the row order does not decide. Both choices go against
    // sdate_time.
    EXPECT_EQ("# HELP kx3_trend_hits Column HITS of table TREND.\n# TYPE kx3_trend_hits gauge\n"
              "kx3_trend_hits{app=\"A\"} 2\nkx3_trend_hits{app=\"B\"} 7\n",
              text);
    // Five rows fold into two series, so three rows are counted as repeated.
    EXPECT_EQ(3, repeated);
}

}  // namespace
