// Collector of the PCYAGTAGTP table.
#pragma once

#include "collectors/kx3collector.h"

// Keyed by the policy group, the policy, the agent's name and the relation
// map, required, and a time stamp, taken but not used; passes the hours to show.
class kx3_pcyagtagtp_agent : public kx3_pcyagtagtp_base {
public:
    enum KeyNumber {  // declaration order
        PolicyGroupName, PolicyGroupId, PolicyName, PolicyId, AgentName, RelationMapId, TimeStamp, NumKeys
    };

    kx3_pcyagtagtp_agent(RequestDetail* detail, ContextInfo* info, TableManager* manager);
    ~kx3_pcyagtagtp_agent() override;
    void TakeSample() override;
    int TakeSampleConstructor();
    void TakeSampleDestructor();

    // The key's value without trailing blanks; null when the request gave none.
    const char* Key(int index) const { return keys_[index]; }
    char* const* Keys() const { return keys_; }
    // The hours to show, from the setting when the request was opened.
    int Hours() const { return hours_; }

private:
    char* keys_[NumKeys] = {};
    int hours_ = 0;
};
