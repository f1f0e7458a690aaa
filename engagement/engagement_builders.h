#pragma once
#include "engine/core/node.h"
#include "ui/theme.h"

namespace engine {
class Renderer;
}

namespace lumora {

class AboutUsRequest;
class BonusCardPage;
class PartnerInfo;
class PartnersRequest;
class PopupBase;
class RateUsPopup;
class TutorialController;

// Builders of the app services' screens; node names in the comments are what the UI driver finds.

// "<page>/Scroll/Content/{Categories/Row<i>/{All,Category_<id>},Cards/{Partner_<id>,Empty}}".
PartnersRequest& BuildPartnersPage(engine::Node& page, const ui::Theme& theme);
// "<page>/Scroll/Content/Partner/{Logo,Name,Info,Dates,SiteBtn,Address,Phone}" above the plays.
PartnerInfo& BuildPartnerInfo(engine::Node& page, const ui::Theme& theme);
// "<page>/Scroll/Content/Body/{Mission,Goal,AboutProject,SiteBtn,Social/{Youtube,Telegram,Instagram},
//  Video,VideoBtn,PrivacyBtn,AgreementBtn,UserAgreement,Version}".
AboutUsRequest& BuildAboutPage(engine::Node& page, const ui::Theme& theme);
// "<page>/Scroll/Content/Card/{QR,BarCode,BarCodeText,Notice},InviteBtn".
BonusCardPage& BuildBonusCardPage(engine::Node& page, engine::Renderer& renderer, const ui::Theme& theme);
// "RateUsPopup/Body/{Title,Text,Stars/Star<i>/On,Feedback/{Field,SendBtn},Buttons/{CloseBtn,RateBtn}}".
RateUsPopup& BuildRateUsPopup(engine::Node& popups, const ui::Theme& theme);
// "Tutorial/{StartTutorial/<state>,MultyPlayTutorial/first,DonatePlayTutorial/first}", each state
// a scrim with Mr. Orrin and a card "Hint/{Title,Text,Buttons/{SkipBtn,NextBtn}}".
TutorialController& BuildTutorial(engine::Node& popups, const ui::Theme& theme);

}  // namespace lumora
