#pragma once
#include <string>
#include <vector>

namespace lumora {

// The dialling codes of the phone step, as the back end lists them.
class CountriesCodes {
 public:
  struct CoedsStruct {
    std::string id;     // the back end's country id
    std::string title;  // display name
    std::string mnemo;  // names the flag picture
    std::string code;   // dialling code as shown ("+7")
  };
  std::vector<CoedsStruct> Countries;

  // The id of the first country with this code; "" when none has it.
  std::string GetIdByCode(const std::string& code) const;
};

}  // namespace lumora
