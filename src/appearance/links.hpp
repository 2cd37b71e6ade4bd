#pragma once

// Every address the workbench opens, in one place.
//
// Varnelle has no public web site, mail address or community site yet. Until it has, the
// three web links use addresses under the reserved ".example" domain, which can never
// reach somebody else's site; replace them here when the real addresses exist. The
// tutorial needs no site: it is a page of the local help.

namespace varnelle {

// The home page link "立刻访问官方网站".
inline constexpr char kHomePageUrl[] = "https://www.varnelle.example/";

// The feedback link "报告问题或者建议": a new mail message to the makers.
inline constexpr char kFeedbackMailUrl[] =
    "mailto:feedback@varnelle.example?subject=Varnelle%200.99%20Beta%200216";

// The community link of the newcomer guide page and the link of the about box.
inline constexpr char kCommunityUrl[] = "https://community.varnelle.example/";

// The community's name and the captions that carry it (UTF-8).
inline constexpr char kCommunityName[] = "Varnelle汉化社区";
inline constexpr char kCommunityInvitation[] = "欢迎访问Varnelle汉化社区";      // newcomer guide
inline constexpr char kCommunityRecommendation[] = "Varnelle汉化社区推荐使用";  // about box

// The "在线教程" command and the newcomer guide's tutorial link: the tutorial page of the HTML
// help, relative to the folder of the executable (see tutorialTarget in help_target.hpp).
inline constexpr char kTutorialPage[] = "help/tutorial.html";

}  // namespace varnelle
