#pragma once
// The wait for a predecessor launcher: the parent process is waited for (up to 10 s, then ended) when it
// is the installation being updated or reinstalled (its executable lies in the switch folder or below), or
// when it is another launcher (an executable of the same name).
//
// Main thread only.

class AppParams;

void WaitForPredecessor(const AppParams& params);
