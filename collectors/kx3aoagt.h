// Collector of the PCYAGTOTOT table.
#pragma once

#include "collectors/kx3collector.h"

// Keyed by the policy group, the policy, the relation map and the agent's
// name, all required; passes the hours to show.
class kx3_pcyagtotot_agent : public kx3_pcyagtotot_base {
public:
    enum KeyNumber {  // declaration order
        PolicyGroupName, PolicyGroupId, PolicyId, PolicyName, RelationMapId, AgentName, NumKeys
    };

    kx3_pcyagtotot_agent(RequestDetail* detail, ContextInfo* info, TableManager* manager);
    ~kx3_pcyagtotot_agent() override;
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
