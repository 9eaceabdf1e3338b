// Collector of the PROPERTIES table: build and version, host, locale, the
// management server's details and the state of the link to it, and the
// request statistics of the agent and of its Java log worker.
#include "collectors/kx3pragt.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "base/kx3build.h"
#include "base/kx3settings.h"
#include "collectors/kx3frame.h"
#include "host1.h"
#include "jni/kx3sjni.h"
#include "ras1_flow.h"
#include "util/kx3util.h"

KX3_COLLECTOR_TRACE_POINTS(properties)
KX3_COLLECTOR_LIFETIME(properties)
KX3_COLLECTOR_NO_KEYS(properties)

namespace kx3properties {

const int kPropertyList[kNumProperties] = {102, 101, 103, 104, 105, 106, 107, 108, 120, 121, 122, 125, 126,
                                           130, 202, 201, 203, 204, 205, 206, 207, 208, 220, 221, 222};

const char* LinkMessageKey(bool statisticsValid, int errorCt, double avgResponseTime) {
    if (!statisticsValid) return "KX31030I";
    if (errorCt == 0) return avgResponseTime <= 1.5 ? "KX31031I" : "KX31032I";
    if (errorCt >= 1 && errorCt <= 5) return "KX31033I";
    return "KX31034I";  // 6 or more, or a count gone negative
}

void AddressWithoutMask(const char* address, char* out, size_t size) {
    if (size == 0) return;
    if (address == nullptr) {
        out[0] = '\0';
        return;
    }
    const char* mask = std::strstr(address, "<NM>");
    const size_t length = (mask != nullptr && mask != address) ? static_cast<size_t>(mask - address)
                                                               : std::strlen(address);
    const size_t copied = length < size - 1 ? length : size - 1;
    std::memcpy(out, address, copied);
    out[copied] = '\0';
}

}  // namespace kx3properties

namespace {

using kx3properties::kNumProperties;

constexpr int kValueBufferSize = 1024;
constexpr const char* kProductDisplayName = "KX3 Transaction Response Time Agent";
// Build values (counted from 1) that make up the build level, property 208.
constexpr int kBuildIdValue = 18;
constexpr int kBuildSequenceValue = 17;
constexpr int kBuildLevelValue = 15;

// Result columns of ManagementServerDetails, row 0.
enum ServerColumn {
    kServerHost = 1,
    kServerVersion = 2,
    kServerName = 3,
    kServerStatus = 4,
    kDatabaseType = 5,
    kDatabaseName = 6,
    kServerStarted = 7,
    kPolicies = 9,
    kAgents = 10,
    kRelations = 11,
};

// What one sample knows when it builds its rows.
struct SampleState {
    SimpleJNI& bridge;
    const RAS1_BuildInfo& build;
    bool statisticsValid;
    const STAT_PROPERTIES& stats;
    const char* locale;    // terminated
    const char* timeZone;  // terminated
};

const char* BuildValue(const RAS1_BuildInfo& build, int number) {
    if (number < 1 || number > build.numInfo) return "";
    const char* value = build.info[number - 1];
    return value != nullptr ? value : "";
}

// "%6.4f " of a positive figure, else nothing.
void FormatPositive(char* work, double figure) {
    if (figure > 0) std::snprintf(work, kValueBufferSize, "%6.4f ", figure);
}

// Fills VALUE for one property code. True when the value was read straight
// into the field; false when it was built in work, to be copied there.
bool FillValue(int code, const SampleState& sample, kx3_properties_data_t& record, char* work, RAS1_EPB& epb,
               unsigned level) {
    auto column = [&](int n) {
        sample.bridge.getElementString(record.value, sizeof record.value, 0, n);
        return true;
    };
    switch (code) {
        case 101: return column(kServerStatus);
        case 102:
            sample.bridge.getMessageText(kx3properties::LinkMessageKey(sample.statisticsValid, sample.stats.errorCt,
                                                                       sample.stats.avgResponseTime),
                                         work);
            return false;
        case 103: return column(kServerName);
        case 104: return column(kServerHost);
        case 105: return column(kServerVersion);
        case 106: return column(kDatabaseType);
        case 107: return column(kDatabaseName);
        case 108: return column(kServerStarted);
        case 120: std::snprintf(work, kValueBufferSize, "%d", sample.stats.requestCt); return false;
        case 121: FormatPositive(work, sample.stats.requestVolume); return false;
        case 122: std::snprintf(work, kValueBufferSize, "%6.4f ", sample.stats.avgResponseTime); return false;
        case 125: {
            // The objects the server manages: its agents, relation maps and
            // policies, read one by one so that the Java calls come in this
            // order (the operands of one sum may be evaluated in any order).
            // The sum is taken wide so that large counts cannot overflow.
            const int64_t agents = sample.bridge.getElementInt(0, kAgents);
            const int64_t relations = sample.bridge.getElementInt(0, kRelations);
            const int64_t policies = sample.bridge.getElementInt(0, kPolicies);
            std::snprintf(work, kValueBufferSize, "%lld", static_cast<long long>(agents + relations + policies));
            return false;
        }
        case 126: std::snprintf(work, kValueBufferSize, "%d", sample.bridge.getElementInt(0, kAgents)); return false;
        case 130: std::snprintf(work, kValueBufferSize, "%s", KX3_OSTR_URL); return false;
        case 201:
            std::snprintf(work, kValueBufferSize, "%.*s", static_cast<int>(sizeof kx3_agent_name), kx3_agent_name);
            return false;
        case 202: sample.bridge.getMessageText("KX31035I", work); return false;
        case 203: kx3properties::AddressWithoutMask(HOST1_GetAddress(), work, kValueBufferSize); return false;
        case 204: std::snprintf(work, kValueBufferSize, "%s", sample.timeZone); return false;
        case 205: std::snprintf(work, kValueBufferSize, "%s", sample.locale); return false;
        case 206: std::snprintf(work, kValueBufferSize, "%s", kProductDisplayName); return false;
        case 207:
            std::snprintf(work, kValueBufferSize, "%.*s", static_cast<int>(sizeof kx3_product_ver), kx3_product_ver);
            return false;
        case 208:
            std::snprintf(work, kValueBufferSize, "%s-%s.%s", BuildValue(sample.build, kBuildIdValue),
                          BuildValue(sample.build, kBuildSequenceValue), BuildValue(sample.build, kBuildLevelValue));
            return false;
        case 220:
            std::snprintf(work, kValueBufferSize, "%d", SimpleJNI::global_agent_stats.GetRequestCount());
            return false;
        case 221:
            FormatPositive(work, static_cast<double>(SimpleJNI::global_agent_stats.GetRequestVolume()));
            return false;
        case 222:
            std::snprintf(work, kValueBufferSize, "%6.4f ",
                          static_cast<double>(SimpleJNI::global_agent_stats.GetAvgResponseTime()));
            return false;
        default:
            if (level & RAS1_LEVEL_ERROR) RAS1_Printf(epb, __LINE__, "Error: Unimplemented property %d.", code);
            std::snprintf(work, kValueBufferSize, " ");
            return false;
    }
}

}  // namespace

void kx3_properties_agent::TakeSample() {
    RAS1_EPB& epb = epbTakeSample;
    kx3frame::SampleStart start(epb);
    const unsigned level = start.level;
    bool statisticsValid = false;
    int properties[kNumProperties];
    std::memcpy(properties, kx3properties::kPropertyList, sizeof properties);
    kx3_properties_data_t record;
    std::memset(&record, 0, sizeof record);
    STAT_PROPERTIES stats;
    std::memset(&stats, 0, sizeof stats);
    char locale[kValueBufferSize] = {};
    char timeZone[kValueBufferSize] = {};

    RAS1_BuildInfo* build = nullptr;
    ctbld00(&build);
    if (build == nullptr) {
        if (level & RAS1_LEVEL_ERROR) RAS1_Printf(epb, __LINE__, "Error: ctbld00 call failed ptr invalid.");
        return;
    }
    if (build->info == nullptr) {
        if (level & RAS1_LEVEL_ERROR) RAS1_Printf(epb, __LINE__, "Error: ctbld00 call failed infostr ptr invalid.");
        return;
    }

    SimpleJNI* bridge = SimpleJNI::getThreadInstance();
    if (bridge == nullptr) {
        if (level & RAS1_LEVEL_ERROR) RAS1_Printf(epb, __LINE__, "Error: getThreadInstance failed.");
        return;
    }
    if (!bridge->setUpRequest("com/vorn/halden/kx3/ManagementServerDetails")) {
        return;
    }
    // Without the server's answer or the log worker's figures the sample goes
    // on: the agent's own properties are shown all the same.
    if (bridge->makeRequest() && bridge->getStatProperties(&stats) != 0) statisticsValid = true;

    // One byte short of the buffers, so a display name of any length leaves
    // them terminated.
    if (bridge->getLocale(locale, kValueBufferSize - 1, timeZone, kValueBufferSize - 1) == 0) {
        return;
    }

    // Counted before the rows are built, so that properties 220 to 222
    // include this request.
    SimpleJNI::global_agent_stats.AddRequest(start.time);

    const SampleState sample{*bridge, *build, statisticsValid, stats, locale, timeZone};
    for (int p = 0; p < kNumProperties; ++p) {
        const int code = properties[p];
        KX3_CopyPad(record.originnode, sizeof record.originnode, HOA_GetOriginnode());
        TimeSince70ToTremac(static_cast<long>(std::time(nullptr)), record.sdate_time);
        record.proporder = p;
        record.property = code;
        char work[kValueBufferSize] = {};

        // The server's details and the log worker's figures only when both came.
        if (code <= 199 && code != 102 && !statisticsValid) continue;
        if (!FillValue(code, sample, record, work, epb, level))
            KX3_CopyPad(record.value, sizeof record.value, work);
        AddData(&record, 1);
    }
    // The server's result stays with the bridge until its next request.
}
