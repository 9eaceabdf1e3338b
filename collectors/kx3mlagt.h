// Collector of the MESSAGELOG table: the agent's message file, read line by
// line through a stream kept open for the life of the request, so that each
// sample returns the records added since the one before.
#pragma once

#include <cstdio>

#include "collectors/kx3collector.h"

class kx3_messagelog_agent : public kx3_messagelog_base {
public:
    kx3_messagelog_agent(RequestDetail* detail, ContextInfo* info, TableManager* manager);
    ~kx3_messagelog_agent() override;
    void TakeSample() override;
    int TakeSampleConstructor();
    void TakeSampleDestructor();

private:
    std::FILE* msgFile_ = nullptr;  // null when the file could not be opened
};
