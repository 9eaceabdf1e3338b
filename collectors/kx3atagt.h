// Collector of the PCYAGTITOP table.
#pragma once

#include "collectors/kx3collector.h"

// Keyed by the policy group, the policy, the relation map and the root
// instance, all required.
class kx3_pcyagtitop_agent : public kx3_pcyagtitop_base {
public:
    enum KeyNumber {  // declaration order
        PolicyGroupName, PolicyGroupId, PolicyName, PolicyId, RelationMapId, InstanceRootId, NumKeys
    };

    kx3_pcyagtitop_agent(RequestDetail* detail, ContextInfo* info, TableManager* manager);
    ~kx3_pcyagtitop_agent() override;
    void TakeSample() override;
    int TakeSampleConstructor();
    void TakeSampleDestructor();

    // The key's value without trailing blanks; null when the request gave none.
    const char* Key(int index) const { return keys_[index]; }
    char* const* Keys() const { return keys_; }

private:
    char* keys_[NumKeys] = {};
};
