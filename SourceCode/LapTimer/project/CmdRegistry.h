#pragma once
// The application's one command journal, made on the first call and destroyed at exit.

#include "zqCmdJournal.h"

zqCmdJournal_C* getCmdRegistry();
