/*
 * Builds a page of the business shell from its index through a table of builder functions. A
 * replaceable function, empty at first, takes precedence over the table when it is set.
 */
#include "modules/business/pages/main_navigation/business_page_factory.h"

#include <algorithm>
#include <array>

#include "modules/business/pages/business_account/business_account_page.h"
#include "modules/business/pages/business_home_page/business_home_page.h"
#include "modules/business/pages/messenger_page/messenger_page.h"
#include "modules/business/pages/orders_page/orders_page.h"
#include "modules/business/pages/products_page/products_page.h"

namespace tellumo::app::business_pages {

namespace {

using PageBuilder = QWidget* (*)();

// One line per page, in page order: a seller screen that replaces its placeholder changes only
// its own line.
constexpr std::array<PageBuilder, kPageCount> kBusinessPageBuilders = {
    []() -> QWidget* { return new BusinessHomePage(); },
    []() -> QWidget* { return new ProductsPage(); },
    []() -> QWidget* { return new OrdersPage(); },
    []() -> QWidget* { return new MessengerPage(); },
    []() -> QWidget* { return new BusinessAccountPage(); },
};

// Created on first use and returned by reference, so that the setter and create() work on the same
// function.
Factory& businessPageOverride() {
  static Factory factory;
  return factory;
}

}  // namespace

// Clamping keeps the table access in bounds: -3 becomes 0 and 9 becomes 4. The override receives
// the clamped index too.
QWidget* create(int index) {
  const int page = std::clamp(index, 0, kPageCount - 1);
  if (businessPageOverride()) return businessPageOverride()(page);
  return kBusinessPageBuilders[static_cast<std::size_t>(page)]();
}

void setFactoryForTesting(Factory factory) { businessPageOverride() = std::move(factory); }

}  // namespace tellumo::app::business_pages
