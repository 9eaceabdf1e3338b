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
    // Reads the rest of an over-long line; false when the file ended first
    // (the line is still being written), so that the next sample goes on.
    bool SkipRestOfLine();

    std::FILE* msgFile_ = nullptr;  // null when the file could not be opened
    bool skippingLine_ = false;     // within the rest of an over-long line
};
