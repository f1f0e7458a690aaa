// The plays subsystem: the catalogue, the play page, winners and the wheel.
#include "ui/scene_parts.h"

namespace lumora {

void BuildHomeScene(SceneParts& parts);     // home_module.cpp: home page, my plays, partners' plays
void BuildPlayScene(SceneParts& parts);     // play_module.cpp: the play page and registration
void BuildWinnersScene(SceneParts& parts);  // winners_module.cpp: winners, rewards, delivery
void BuildWheelScene(SceneParts& parts);    // wheel_module.cpp: the wheel of fortune

void BuildPlaysModule(SceneParts& parts) {
  BuildHomeScene(parts);
  BuildPlayScene(parts);
  BuildWinnersScene(parts);
  BuildWheelScene(parts);
}

}  // namespace lumora
