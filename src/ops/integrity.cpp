#include "ops/integrity.h"

#include "model/program.h"

namespace vexa::ops {

void CheckBackupIntegrity(Program&, int) {}
bool CheckFatIntegrity(Program&) { return true; }
bool CheckNtfsIntegrity(Program&) { return true; }
bool ReadCheckBitmap(Program&, const Partition&) { return true; }
void UpdateCheckElapsed(Program&) {}
int DaysInMonth(int, int) { return 31; }
double NextCheckDate(uint16_t, double, double current) { return current; }
std::string NextCheckText(const Program&) { return " Next Backup"; }
std::string CheckFailureText(int) { return {}; }

}  // namespace vexa::ops
