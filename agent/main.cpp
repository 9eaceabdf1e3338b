// The program's entry: runs the agent and ends with status 0 once the
// framework has stopped, unless the console's answers were lost.
#include "base/kx3build.h"
#include "agent/kx3main.h"
#include "hoa.h"
#include "ras1.h"
#include "ras1_flow.h"

int main(int argc, char** argv) {
    static RAS1_EPB epb("kx3main", "main", ctbld00);
    unsigned level = RAS1_Sync(epb);
    FlowTrace flow(epb, level);

    // Answers nobody received are not a success: that status is passed on.
    int status = CtMain(argc, argv) == HOA_EXIT_OUTPUT_LOST ? HOA_EXIT_OUTPUT_LOST : 0;

    return flow.Return(status);
}
