// The maker's legal page (privacy and terms of both sides, each under its own anchor) and the
// help page, as plain HTML the in-app browser shows.
#include <string>

#include "endpoints/endpoints.h"
#include "tellumo/devserver/router.h"

namespace tellumo::devserver::endpoints {

namespace {

// Title and body are inserted without escaping, so callers must pass finished HTML; the title
// appears twice, in the head and as the page's main heading.
std::string legalPageShell(const std::string& title, const std::string& body) {
  return "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\"><title>" + title +
         "</title><style>body{font-family:sans-serif;max-width:760px;margin:32px auto;"
         "padding:0 16px;line-height:1.5}h2{margin-top:48px}</style></head><body><h1>" +
         title + "</h1>\n" + body + "</body></html>\n";
}

Reply legalPage(const Request&, DevState&) {
  // Each row holds the anchor, the heading and the paragraph, in the order the loop below reads
  // them.
  const char* sections[][3] = {
      {"business_privacy", "Privacy Policy for sellers",
       "We keep your business profile, orders and payouts to run the marketplace for you. "
       "Card and bank details go to the payment processor only."},
      {"business_terms", "Terms of Service for sellers",
       "You sell food and agricultural products under the laws of your country and keep your "
       "product information true."},
      {"movexa_privacy", "Privacy Policy for drivers",
       "We keep your position while you drive an order, your vehicles and your earnings."},
      {"movexa_terms", "Terms of Service for drivers",
       "You carry goods at the temperatures and within the times the order names."},
  };
  std::string body;
  for (const auto& section : sections) {
    // The first column becomes the section's id, so an address ending in "#movexa_terms" opens at
    // the drivers' terms. Renaming an id breaks such links without an error, since the page then
    // just opens at its top.
    body += "<section id=\"" + std::string(section[0]) + "\"><h2>" + section[1] + "</h2><p>" +
            section[2] + "</p></section>\n";
  }
  return rawReply(200, "text/html; charset=utf-8", legalPageShell("Tellumo legal", body));
}

Reply helpPage(const Request&, DevState&) {
  return rawReply(200, "text/html; charset=utf-8",
                  legalPageShell("Tellumo help",
                                 "<p id=\"help\">Questions about orders, payouts or your account? "
                                 "Write to the support team from the app's messenger.</p>\n"));
}

}  // namespace

// One route serves all four legal texts: a browser keeps the fragment to itself, so the handler
// cannot see which section is wanted and sends the whole page. Both pages are public, so they can
// be read before signing in.
void addLegalPages(Router& router) {
  const RouteOptions open{.access = Access::Public};
  router.get("/legal/us/us_legal_app", open, &legalPage);
  router.get("/help/us/us_help", open, &helpPage);
}

}  // namespace tellumo::devserver::endpoints
