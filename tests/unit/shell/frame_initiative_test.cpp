/*
 * Tests FrameInitiative, which judges whether a main-frame response or a download stems from the
 * shown document, the program or the user. The tests feed it engine reports in the engine's order:
 * main-frame commits, actions with or without a gesture, and the shown document's activations and
 * their cancellation. They also feed frame responses, the program's own loads, and main loads as a
 * start, a request and any redirects. Queries take the target and a raw Referer; a gesture or a
 * load's mark is spent by the first response, download or later action that uses it, though that
 * response's own download may still claim it once.
 */
#include "shell/frame_initiative.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace telv_desktop_lib::shell {
namespace {

// The shown document in most tests. Its origin, scheme and host both, is what a Referer or target
// is compared with; its path plays no part, as the Referer with the site root shows.
constexpr const char* kApp = "https://app.example.com/company-platform";

// Targets and shown documents are parsed, but the Referer stays a raw string, since an empty or
// unparsable one is itself a case below.
web::Url url(const std::string& text) { return web::parse_url(text).value(); }

struct Case {
  const char* name;
  const char* document;  // what the main frame shows; nullptr for nothing yet
  // Addresses the user gestured for, each reported as an action with a gesture before the query.
  std::vector<std::string> gestured;
  // Address of the response or download being judged.
  const char* target;
  // An empty string stands for a request without a Referer.
  const char* referer;
  // Expected result of main_response_is_ours.
  bool main_response;
  // Expected result of download_is_ours.
  bool download;
  bool gestured_in_document = false;  // the shown document activated what was gestured
};

// A main response counts as ours when its target has the app's origin (blob: addresses included),
// when the Referer has the app's origin under the same scheme, or when the user gestured for that
// very address. A foreign, missing, other-scheme or unparsable Referer adds nothing, and with
// nothing shown, or a data: document shown, no Referer helps.
TEST(FrameInitiative, TheShownDocumentOrTheUserStandsBehindIt) {
  // Downloads are stricter for the app's own files: neither a gesture alone nor a same-origin
  // target is enough. Only the app's Referer counts, or the document's own activation with no
  // Referer. A foreign Referer outweighs that activation, while a foreign target still counts on
  // the user's gesture for it.
  const Case cases[] = {
      {"the app's script sends the window elsewhere",
       kApp,
       {},
       "https://other.example/x",
       "https://app.example.com/",
       true,
       true},
      {"an app frame, with the full address as Referer",
       kApp,
       {},
       "https://other.example/x",
       "https://app.example.com/company-platform/frame",
       true,
       true},
      {"a frame of another origin",
       kApp,
       {},
       "https://other.example/x",
       "https://ads.example/frame",
       false,
       false},
      {"no Referer, as from a data: document inside a frame",
       kApp,
       {},
       "https://other.example/x",
       "",
       false,
       false},
      {"the app's origin under another scheme",
       kApp,
       {},
       "https://other.example/x",
       "http://app.example.com/",
       false,
       false},
      {"a Referer that is no URL", kApp, {}, "https://other.example/x", "not a url", false, false},
      {"a gesture for that very address",
       kApp,
       {"https://other.example/x"},
       "https://other.example/x",
       "https://ads.example/frame",
       true,
       true},
      {"a gesture in a frame of another origin for the app's own file",
       kApp,
       {"https://app.example.com/report.pdf"},
       "https://app.example.com/report.pdf",
       "https://ads.example/frame",
       true,
       false},
      {"a gesture without a Referer",
       kApp,
       {"https://other.example/x"},
       "https://other.example/x",
       "",
       true,
       true},
      {"the user's click in the app's document on its file, without a Referer",
       kApp,
       {"https://app.example.com/report.pdf"},
       "https://app.example.com/report.pdf",
       "",
       true,
       true,
       true},
      {"the user's click in a frame of another origin on the app's file, without a Referer",
       kApp,
       {"https://app.example.com/report.pdf"},
       "https://app.example.com/report.pdf",
       "",
       true,
       false},
      {"the user's click in the app's document, with a Referer of another origin",
       kApp,
       {"https://app.example.com/report.pdf"},
       "https://app.example.com/report.pdf",
       "https://ads.example/frame",
       true,
       false,
       true},
      {"a gesture for another address",
       kApp,
       {"https://other.example/y"},
       "https://other.example/x",
       "https://ads.example/frame",
       false,
       false},
      {"the app's own file from the app's page",
       kApp,
       {},
       "https://app.example.com/report.pdf",
       "https://app.example.com/company-platform",
       true,
       true},
      {"the app's own file from a frame of another origin",
       kApp,
       {},
       "https://app.example.com/report.pdf",
       "https://ads.example/",
       true,
       false},
      {"the app's own file from no one known",
       kApp,
       {},
       "https://app.example.com/report.pdf",
       "",
       true,
       false},
      {"a blob of the app's origin", kApp, {}, "blob:https://app.example.com/5f1c", "", true, true},
      {"a blob of another origin", kApp, {}, "blob:https://ads.example/5f1c", "", false, false},
      {"a data: download", kApp, {}, "data:text/plain,x", "", false, false},
      {"a data: download the user clicked",
       kApp,
       {"data:text/plain,x"},
       "data:text/plain,x",
       "",
       true,
       true},
      {"nothing shown yet",
       nullptr,
       {},
       "https://other.example/x",
       "https://app.example.com/",
       false,
       false},
      {"a data: document shown: its origin is its own",
       "data:text/html,<p>x",
       {},
       "https://other.example/x",
       "",
       false,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each query runs on a fresh instance, because a query spends the gesture it relies on and
    // would change the other's answer.
    for (const bool download : {false, true}) {
      FrameInitiative initiative;
      // Without a commit nothing counts as the shown document, which the "nothing shown yet" case
      // checks.
      if (c.document != nullptr) initiative.on_main_committed(url(c.document));
      for (const std::string& address : c.gestured) {
        // The activation is reported ahead of the action it marks, since it counts only at the
        // next action.
        if (c.gestured_in_document) initiative.on_document_activation(url(address));
        initiative.on_action(url(address), true);
      }
      if (download) {
        EXPECT_EQ(initiative.download_is_ours(url(c.target), c.referer), c.download);
      } else {
        EXPECT_EQ(initiative.main_response_is_ours(url(c.target), c.referer), c.main_response);
      }
    }
  }
}

// Any one of these steps uses up the gesture, after which a response for the same address with a
// foreign Referer is not ours.
TEST(FrameInitiative, AGestureCountsForTheNavigationItStartedAlone) {
  const std::string target = "https://other.example/x";
  struct Step {
    const char* name;
    // Runs after the gesture and before the final check, given the gestured address.
    void (*between)(FrameInitiative&, const web::Url&);
  };
  const Step steps[] = {
      {"the main frame's response spent it",
       [](FrameInitiative& i, const web::Url& u) { (void)i.main_response_is_ours(u, ""); }},
      {"a frame's own navigation spent it",
       [](FrameInitiative& i, const web::Url& u) { i.on_frame_response(u); }},
      {"another frame asked for the same address without the user",
       [](FrameInitiative& i, const web::Url& u) { i.on_action(u, false); }},
      {"a download spent it",
       [](FrameInitiative& i, const web::Url& u) { (void)i.download_is_ours(u, ""); }},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    FrameInitiative initiative;
    initiative.on_main_committed(url(kApp));
    initiative.on_action(url(target), true);
    // A non-gesture action for the same address replaces the gesture rather than adding to it.
    step.between(initiative, url(target));
    // With a foreign Referer only the gesture could make this response ours, so false shows the
    // gesture is gone.
    EXPECT_FALSE(initiative.main_response_is_ours(url(target), "https://ads.example/"));
  }
}

TEST(FrameInitiative, AGestureThatAResponseSpentStillSavesThatResponsesDownload) {
  struct Row {
    const char* name;
    bool main_frame;
    const char* file;
    const char* referer;
  };
  // The frame row spends the gesture with on_frame_response; the main row spends it with a query
  // whose target, on the app's origin, is ours anyway.
  const Row rows[] = {
      {"a frame's response", false, "https://ads.example/report.pdf", "https://ads.example/frame"},
      {"the main frame's response, without a Referer", true,
       "https://app.example.com/company-platform/report.pdf", ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const web::Url file = url(row.file);
    auto respond = [&](FrameInitiative& initiative) {
      if (row.main_frame) {
        // True without a Referer because the file is on the app's origin, yet the query still
        // spends the gesture.
        EXPECT_TRUE(initiative.main_response_is_ours(file, row.referer));
      } else {
        initiative.on_frame_response(file);
      }
    };
    FrameInitiative initiative;
    initiative.on_main_committed(url(kApp));
    // The activation matters for the main row, whose file is on the app's origin and whose
    // download has no Referer.
    initiative.on_document_activation(file);
    initiative.on_action(file, true);
    respond(initiative);
    EXPECT_TRUE(initiative.download_is_ours(file, row.referer));
    // The download claims the response once; asking again finds nothing left.
    EXPECT_FALSE(initiative.download_is_ours(file, row.referer));
    // The engine may start the download after other frames' next actions.
    initiative.on_document_activation(file);
    initiative.on_action(file, true);
    respond(initiative);
    initiative.on_action(url("https://ads.example/next"), false);
    // An unrelated action and frame response, for another address, leave the pending download
    // alone.
    initiative.on_frame_response(url("https://ads.example/next"));
    EXPECT_TRUE(initiative.download_is_ours(file, row.referer));
    // Once that address was asked for again, the response was no download.
    initiative.on_document_activation(file);
    initiative.on_action(file, true);
    respond(initiative);
    // A non-gesture action for the same address means the earlier response was no download, so its
    // claim ends.
    initiative.on_action(file, false);
    EXPECT_FALSE(initiative.download_is_ours(file, row.referer));
  }
}

// The activation marks one exact address, query included, and lasts only until the next action,
// whatever that action's address.
TEST(FrameInitiative, TheDocumentsActivationCountsForItsVeryAddressAtTheNextActionAlone) {
  const std::string folder = "https://app.example.com/company-platform/";
  struct Row {
    const char* name;
    std::string activated;
    // Actions that follow, each on the user's gesture; the last one's
    // address is then downloaded without a Referer.
    std::vector<std::string> gestured;
    // Whether the download of the last gestured address is expected to be ours.
    bool saved;
  };
  const Row rows[] = {
      {"the very address", folder + "report.pdf", {folder + "report.pdf"}, true},
      {"another file of its origin", folder + "other.pdf", {folder + "report.pdf"}, false},
      {"the same path under another query",
       folder + "attachment?name=a.csv",
       {folder + "attachment?name=b.csv"},
       false},
      {"its address, after another action came first",
       folder + "report.pdf",
       {folder + "other.pdf", folder + "report.pdf"},
       false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    FrameInitiative initiative;
    initiative.on_main_committed(url(kApp));
    initiative.on_document_activation(url(row.activated));
    for (const std::string& address : row.gestured) initiative.on_action(url(address), true);
    // The download has no Referer and the file is on the app's origin, so only the activation can
    // make it ours; in the last row the action for other.pdf used it up first.
    EXPECT_EQ(initiative.download_is_ours(url(row.gestured.back()), ""), row.saved);
  }
}

// A main-frame load as the engine reports it: its start, then its request.
void start_main_load(FrameInitiative& initiative, const std::string& address) {
  // Reports the start before the request, as every main load in these tests does; the request goes
  // with an empty second argument, like the queries' empty Referer.
  initiative.on_main_load_started();
  initiative.on_main_request(url(address), "");
}

TEST(FrameInitiative, TheProgramsLoadAndItsRedirectsAreItsOwnAndNoLaterLoad) {
  FrameInitiative initiative;
  initiative.on_main_committed(url(kApp));
  // The program asks for the inbox while kApp is shown; the mark waits for a main load whose
  // request is for that address.
  initiative.on_program_load(url("https://app.example.com/company-platform/inbox"), url(kApp));
  // Asked for, not yet started: a load that starts before it is not the program's.
  start_main_load(initiative, "https://other.example/early");
  // The early load's request is for another address, so it is not the program's, and a foreign
  // response with no Referer stays not ours.
  EXPECT_FALSE(initiative.main_response_is_ours(url("https://sso.example/login"), ""));
  start_main_load(initiative, "https://app.example.com/company-platform/inbox");
  // This load's request matches the ask, so its response counts as ours even from another site
  // with no Referer.
  EXPECT_TRUE(initiative.main_response_is_ours(url("https://sso.example/login"), ""));
  // A redirect keeps the load the program's, so the next address is ours too.
  initiative.on_main_load_redirected(url("https://sso.example/next"));
  EXPECT_TRUE(initiative.main_response_is_ours(url("https://sso.example/next"), ""));
  // Committing ends the program's load; the next load is judged afresh and is not ours.
  initiative.on_main_committed(url(kApp));
  start_main_load(initiative, "https://sso.example/login");
  EXPECT_FALSE(initiative.main_response_is_ours(url("https://sso.example/login"), ""));
}

TEST(FrameInitiative, AnAskEndsWithTheLoadThatReplacedIt) {
  constexpr const char* kLocal = "telv-local://localhost/index.html";
  constexpr const char* kInbox = "https://app.example.com/company-platform/inbox";
  constexpr const char* kLinks = "https://app.example.com/company-platform/links";
  struct Row {
    const char* name;
    void (*before)(FrameInitiative&);
    bool later_load_is_the_programs;  // a load of the inbox that starts next
  };
  // An ask is ended by the commit of its own load, or by the commit of a load that started after
  // it and is not the program's. It stays open through a load already under way when asked, a load
  // that never commits, or the commit of an earlier ask's load.
  const Row rows[] = {
      {"the program's own load spent it",
       [](FrameInitiative& i) {
         // std::nullopt reports that nothing was shown when the program asked.
         i.on_program_load(url(kLocal), std::nullopt);
         i.on_program_load(url(kInbox), url(kLocal));
         start_main_load(i, kInbox);
         i.on_main_committed(url(kInbox));
       },
       false},
      {"a page's load started and committed after the ask",
       [](FrameInitiative& i) {
         i.on_main_committed(url(kApp));
         i.on_program_load(url(kInbox), url(kApp));
         start_main_load(i, kLinks);
         i.on_main_committed(url(kLinks));
       },
       false},
      {"asked while a page's load was under way, which then committed",
       [](FrameInitiative& i) {
         i.on_main_committed(url(kApp));
         start_main_load(i, kLinks);
         i.on_program_load(url(kInbox), url(kApp));
         i.on_main_committed(url(kLinks));
       },
       true},
      {"a page's load started after the ask and was refused",
       [](FrameInitiative& i) {
         i.on_main_committed(url(kApp));
         i.on_program_load(url(kInbox), url(kApp));
         start_main_load(i, "https://other.example/x");
       },
       true},
      {"asked right after another ask of the program's, whose load then committed",
       [](FrameInitiative& i) {
         i.on_program_load(url(kLocal), std::nullopt);
         i.on_program_load(url(kInbox), url(kLocal));
         start_main_load(i, kLocal);
         i.on_main_committed(url(kLocal));
       },
       true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    FrameInitiative initiative;
    row.before(initiative);
    // The later load is for the inbox, so it stands as the program's exactly when the ask is still
    // open.
    start_main_load(initiative, kInbox);
    EXPECT_EQ(initiative.main_response_is_ours(url("https://sso.example/login"), ""),
              row.later_load_is_the_programs);
  }
}

TEST(FrameInitiative, AProgramLoadThatStaysInTheShownDocumentLeavesNoMark) {
  const std::string shown = std::string(kApp) + "#top";
  for (const char* asked : {"#x", "#top"}) {
    SCOPED_TRACE(asked);
    FrameInitiative initiative;
    initiative.on_main_committed(url(shown));
    // The request below carries no fragment, yet for "#top" it matches the ask for kApp#top.
    initiative.on_program_load(url(std::string(kApp) + asked), url(shown));
    // "#top" again is loaded anew; "#x" only moves within the document.
    start_main_load(initiative, kApp);
    // Only the ask for "#top" leaves a mark, and its load alone uses it.
    EXPECT_EQ(initiative.main_response_is_ours(url("https://sso.example/login"), ""),
              std::string(asked) == "#top");
    start_main_load(initiative, "https://other.example/x");
    // The mark does not carry over to the next load, so this one is not ours.
    EXPECT_FALSE(initiative.main_response_is_ours(url("https://other.example/x"), ""));
  }
}

TEST(FrameInitiative, AProgramLoadThatBecomesADownloadSavesItOnce) {
  const std::string file = "https://app.example.com/company-platform/export.csv";
  const std::string latest = "https://app.example.com/company-platform/exports/latest";
  struct Row {
    const char* name;
    std::string asked;
    std::vector<std::string> redirects;  // the last one is the file
  };
  // A program load that turns into a download is saved once, at the final address after any
  // redirects.
  const Row rows[] = {
      {"the address asked for", file, {}},
      {"after a redirect", latest, {file}},
      {"after two redirects",
       latest,
       {"https://app.example.com/company-platform/exports/2026", file}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    FrameInitiative initiative;
    initiative.on_main_committed(url(kApp));
    // Only the first address is asked for; redirects then move the load to the file.
    initiative.on_program_load(url(row.asked), url(kApp));
    start_main_load(initiative, row.asked);
    for (const std::string& address : row.redirects) {
      initiative.on_main_load_redirected(url(address));
    }
    // The response is ours because the program's load led to it.
    EXPECT_TRUE(initiative.main_response_is_ours(url(file), ""));
    // A download under another query is not this load's file, and the failed match leaves the mark
    // for the real one.
    EXPECT_FALSE(initiative.download_is_ours(url(file + "?other"), ""));
    EXPECT_TRUE(initiative.download_is_ours(url(file), ""));
    // The first matching download spent the mark.
    EXPECT_FALSE(initiative.download_is_ours(url(file), ""));
  }
}

TEST(FrameInitiative, ALoadMadeForAPagesNewWindowStandsAsThatPagesAction) {
  const std::string file = "https://app.example.com/company-platform/export.csv";
  struct Row {
    const char* name;
    bool gesture;
    const char* referer;
    bool marked;  // the app's document activated that very address
    bool saved;
  };
  // A new window's action is judged as the page's: the app's Referer suffices. Without one, both
  // the user's click and the document's activation of that very address are needed.
  const Row rows[] = {
      {"the app's link, with the app's Referer", false, "https://app.example.com/", false, true},
      {"the app's link without a Referer, on the user's click", true, "", true, true},
      {"a foreign frame's link, on the user's click", true, "https://ads.example/frame", false,
       false},
      {"a foreign frame's link without a Referer, on the user's click", true, "", false, false},
      {"the app's link without a Referer, without the user", false, "", true, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    FrameInitiative initiative;
    initiative.on_main_committed(url(kApp));
    if (row.marked) initiative.on_document_activation(url(file));
    // The standing judged here is handed to on_load, which ties it to the load of that file while
    // kApp is shown.
    const FrameInitiative::Standing standing =
        initiative.on_new_window_action(url(file), row.gesture, row.referer);
    initiative.on_load(url(file), url(kApp), standing);
    // The window's own request names no document and carries no gesture.
    initiative.on_action(url(file), false);
    start_main_load(initiative, file);
    // The window's load is checked through its download, which follows the standing of the action
    // that made it.
    EXPECT_EQ(initiative.download_is_ours(url(file), ""), row.saved);
  }
}

TEST(FrameInitiative, WhatTheDocumentNoLongerAsksForLendsAForeignFrameNothing) {
  const std::string file = "https://app.example.com/company-platform/report.pdf";
  struct Row {
    const char* name;
    void (*before)(FrameInitiative&, const web::Url&);
  };
  // Either step leaves no activation for a foreign frame's click: a cancel withdraws it, and a
  // gesture action with no response spends it. The frame's own click for the same file then counts
  // alone.
  const Row rows[] = {
      {"the page cancelled the click or submission",
       [](FrameInitiative& i, const web::Url& f) {
         i.on_document_activation(f);
         i.on_activation_cancelled(f);
       }},
      {"the app's gesture for it got no response, and the frame's gesture replaced it",
       [](FrameInitiative& i, const web::Url& f) {
         i.on_document_activation(f);
         i.on_action(f, true);
       }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    FrameInitiative initiative;
    initiative.on_main_committed(url(kApp));
    row.before(initiative, url(file));
    // The user's click in a frame of another origin, without a Referer.
    initiative.on_action(url(file), true);
    // A foreign frame's gesture for a file on the app's origin, with no Referer, is not enough to
    // save it.
    EXPECT_FALSE(initiative.download_is_ours(url(file), ""));
  }
  // Withdrawing another address leaves the mark of this one.
  FrameInitiative initiative;
  initiative.on_main_committed(url(kApp));
  initiative.on_document_activation(url(file));
  // The cancel names a different query, so the mark on the file stays and the next click uses it.
  initiative.on_activation_cancelled(url(file + "?other"));
  initiative.on_action(url(file), true);
  EXPECT_TRUE(initiative.download_is_ours(url(file), ""));
}

TEST(FrameInitiative, ALoadTriedAgainStandsAsTheLoadThatFailed) {
  const std::string file = "https://app.example.com/company-platform/export.csv";
  struct Row {
    const char* name;
    void (*ask)(FrameInitiative&, const web::Url&);
    bool saved;
  };
  // A retried load inherits the failed load's standing: the program's ask and the app's activated
  // click are saved, while a foreign script or a foreign click on the app's file is not.
  const Row rows[] = {
      {"the program's load",
       [](FrameInitiative& i, const web::Url& f) { i.on_program_load(f, url(kApp)); }, true},
      {"the app's link on the user's click, without a Referer",
       [](FrameInitiative& i, const web::Url& f) {
         i.on_document_activation(f);
         i.on_action(f, true);
       },
       true},
      {"a foreign frame's script",
       [](FrameInitiative& i, const web::Url& f) { i.on_action(f, false); }, false},
      {"a foreign frame's link on the user's click, without a Referer",
       [](FrameInitiative& i, const web::Url& f) { i.on_action(f, true); }, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    FrameInitiative initiative;
    initiative.on_main_committed(url(kApp));
    row.ask(initiative, url(file));
    start_main_load(initiative, file);
    // The load fails before any response; the window's notice is shown, then the try.
    const FrameInitiative::Standing standing = initiative.main_load_standing();
    initiative.on_main_committed(url("about:blank"));
    // on_load ties that standing to the new load of the same file from the notice page.
    initiative.on_load(url(file), url("about:blank"), standing);
    // The retry's own action carries no gesture, so whatever saves it comes from the standing.
    initiative.on_action(url(file), false);
    start_main_load(initiative, file);
    EXPECT_EQ(initiative.download_is_ours(url(file), ""), row.saved);
  }
}

}  // namespace
}  // namespace telv_desktop_lib::shell
