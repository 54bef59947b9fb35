#pragma once

// Plays the cabinet product in real time, as a host's audio thread does, while
// the message thread imports responses and the host restores states that carry
// one; prints the longest time a block took (waiting included) with and without
// those changes going on, and how many blocks came out silent.
int runCabinetImportBench();
