#include "toolpath/estimate.h"

#include "toolpath/motion.h"
#include "toolpath/moves.h"

namespace toolpath {

double MoveSeconds(double length, double ratePerMinute, double acceleration) {
  if (length == 0) return 0;
  params::Machine machine;
  machine.rapidZ = ratePerMinute;
  machine.accelZ = acceleration;
  MotionTimer timer(machine, 0, 0, 0);
  timer.Rapid(0, 0, length);
  return timer.Seconds();
}

std::optional<double> EstimateSeconds(const Plan& plan, const picture::Raster& machined,
                                      const params::Machine& machine,
                                      const std::atomic<bool>* cancel) {
  MotionTimer timer(machine, AsWritten(plan.values.xOrigin), AsWritten(plan.values.topRowY),
                    AsWritten(plan.values.retractZ));
  if (!ForEachMove(plan, plan.Cut(machined), timer, cancel)) return std::nullopt;
  return timer.Seconds();
}

}  // namespace toolpath
