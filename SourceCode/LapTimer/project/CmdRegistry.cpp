/*
 * Shares one function-local static journal; callers must not delete the pointer.
 */
#include "CmdRegistry.h"

zqCmdJournal_C* getCmdRegistry()
{
    static zqCmdJournal_C journal;
    return &journal;
}
