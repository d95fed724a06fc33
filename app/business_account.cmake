# Library of the seller's Account tab: the page, its sheets and the rules under them (profile,
# verification, payment set-up, group roles) as functions the products screen can share.
add_library(tellumo_app_business_account STATIC
  modules/business/pages/business_account/account_edit_rules.cpp
  modules/business/pages/business_account/account_edit_rules.h
  modules/business/pages/business_account/account_edit_sheet.cpp
  modules/business/pages/business_account/account_followers.cpp
  modules/business/pages/business_account/account_group.cpp
  modules/business/pages/business_account/account_group_changes.cpp
  modules/business/pages/business_account/account_group_join.cpp
  modules/business/pages/business_account/account_group_parts.cpp
  modules/business/pages/business_account/account_group_parts.h
  modules/business/pages/business_account/account_group_rules.cpp
  modules/business/pages/business_account/account_group_rules.h
  modules/business/pages/business_account/account_group_sheets.cpp
  modules/business/pages/business_account/account_logo.cpp
  modules/business/pages/business_account/account_app_settings.cpp
  modules/business/pages/business_account/account_password.cpp
  modules/business/pages/business_account/account_profile.cpp
  modules/business/pages/business_account/account_profile_rules.cpp
  modules/business/pages/business_account/account_profile_rules.h
  modules/business/pages/business_account/account_sections.cpp
  modules/business/pages/business_account/account_security_sections.cpp
  modules/business/pages/business_account/account_security_sheet.cpp
  modules/business/pages/business_account/account_sessions.cpp
  modules/business/pages/business_account/account_sign_out.cpp
  modules/business/pages/business_account/account_two_factor.cpp
  modules/business/pages/business_account/account_verification.cpp
  modules/business/pages/business_account/business_account_page.cpp
  modules/business/pages/business_account/business_account_page.h
  modules/business/pages/business_account/payment_documents.cpp
  modules/business/pages/business_account/payment_documents.h
  modules/business/pages/business_account/payment_history.cpp
  modules/business/pages/business_account/payment_loaders.cpp
  modules/business/pages/business_account/payment_method_rules.cpp
  modules/business/pages/business_account/payment_method_rules.h
  modules/business/pages/business_account/payment_method_save.cpp
  modules/business/pages/business_account/payment_method_sections.cpp
  modules/business/pages/business_account/payment_method_sheet.cpp
  modules/business/pages/business_account/payment_parts.cpp
  modules/business/pages/business_account/payment_payouts.cpp
  modules/business/pages/business_account/payment_parts.h
  modules/business/pages/business_account/payment_rules.cpp
  modules/business/pages/business_account/payment_rules.h
  modules/business/pages/business_account/payment_sheet.cpp
  modules/business/pages/business_account/payment_shipping.cpp
  modules/business/pages/business_account/payment_topup.cpp
  modules/business/pages/business_account/payment_waiting.cpp
  modules/business/pages/business_account/payment_wallet.cpp
  modules/business/pages/business_account/security_parts.cpp
  modules/business/pages/business_account/security_parts.h
  modules/business/pages/business_account/security_rules.cpp
  modules/business/pages/business_account/security_rules.h
  # The shell's other seller pages share the placeholder; the shell links this library.
)
# The edit sheet shares the registration's flags, sizes, pager and date wheels.
target_link_libraries(tellumo_app_business_account PUBLIC
  tellumo_app_auth_pages tellumo_app_wheel_picker tellumo_app_media tellumo_app_kit tellumo_app_kit_periphery tellumo_app_sheets
  tellumo_app_services tellumo_app_settings tellumo_app_l10n tellumo_app_small_controls
  tellumo_app_settings_sheet QCoro6::Core Qt6::Widgets)
tellumo_target(tellumo_app_business_account PCH)
