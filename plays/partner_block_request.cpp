/*
 * Turns the partner map of a reply into a record of plain texts, passes it to the scene's links,
 * and shows a shortened description with the picture. ShowPartnerInfo does this in one pass, and
 * Reset blanks the two widgets again.
 */
#include "plays/partner_block_request.h"

#include "core/scene_links.h"
#include "engine/core/log.h"
#include "engine/ui/text_target.h"
#include "media/image_loader.h"
#include "plays/play_helpers.h"
#include "services/localization_model.h"
#include "ui/text_util.h"

namespace lumora {

std::string PlayInfoPartnerBlockRequest::InfoTextFor(const Json& partner, size_t descLength) {
  std::string desc = TextFormAt(partner, "description").value_or("");
  std::string cut = FirstChars(desc, descLength);
  // A shorter result means FirstChars dropped something, so a description that fits gets no dots.
  if (cut.size() < desc.size()) cut += "...";
  return "<size=75><b>" + TextFormAt(partner, "title").value_or("") + "</b></size> - " + cut +
         " \n<color=\"#652D90\">" + LocalizationModel::GetTextVariantById("Подробнее...") + "</color>";
}

void PlayInfoPartnerBlockRequest::ShowPartnerInfo(const std::string& partnerId, const Json& partner) {
  PartnerID = partnerId;
  if (!partner.is_object()) {
    if (!partner.is_null()) engine::Log("[LOG][PLAY] partner is not a map");
    return;
  }
  // The main image comes first, as "" when the partner has none, and the gallery's texts follow in
  // their order.
  Json pictures = Json::array();
  pictures.push_back(TextFormAt(partner, "image").value_or(""));
  if (const Json* gallery = Find(partner, "gallery"); gallery && gallery->is_array())
    for (const auto& g : *gallery)
      if (auto t = TextForm(g)) pictures.push_back(*t);
  Json record = Json::object();
  for (const char* key : {"id", "title", "description", "image", "url", "discount", "category_id",
                          "start_date", "end_date", "phone", "address"})
    record[key] = TextFormAt(partner, key).value_or("");
  record["images"] = std::move(pictures);
  if (auto* links = SceneLinks::Of(*this)) links->addPartner(record);
  // The record reaches the links whatever its id, but the block shows it only when that id equals
  // the one asked for.
  if (partnerId != record["id"].get<std::string>()) return;
  if (InfoText) InfoText->SetText(InfoTextFor(partner, desclength));
  if (PartnerImage) PartnerImage->LoadImage(record["image"].get<std::string>());
}

void PlayInfoPartnerBlockRequest::Reset() {
  if (InfoText) InfoText->SetText("");
  if (PartnerImage) PartnerImage->LoadImage("");
}

}  // namespace lumora
