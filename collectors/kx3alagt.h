// Collector of the PCYAGTILST table.
#pragma once

#include "collectors/kx3collector.h"

// Keyed by the policy group, the policy and the relation map, all required;
// passes the hours to show.
class kx3_pcyagtilst_agent : public kx3_pcyagtilst_base {
public:
    enum KeyNumber {  // declaration order
        PolicyGroupName, PolicyGroupId, PolicyName, PolicyId, RelationMapId, NumKeys
    };

    kx3_pcyagtilst_agent(RequestDetail* detail, ContextInfo* info, TableManager* manager);
    ~kx3_pcyagtilst_agent() override;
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
