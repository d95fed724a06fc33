# Library of the driver registration area: the ten-page pager, its pages, sheets and rules.
add_library(tellumo_app_driver_registration STATIC
  auth/pages/driver_registration/driver_registration_main.cpp
  auth/pages/driver_registration/driver_registration_main.h
  auth/pages/driver_registration/driver_registration_record.cpp
  auth/pages/driver_registration/driver_registration_record.h
  auth/pages/driver_registration/driver_registration_sheets.cpp
  auth/pages/driver_registration/driver_registration_sheets.h
  auth/pages/driver_registration/driver_registration_widgets.cpp
  auth/pages/driver_registration/driver_registration_widgets.h
  auth/pages/driver_registration/driver_step10_code.cpp
  auth/pages/driver_registration/driver_step10_login.cpp
  auth/pages/driver_registration/driver_step10_login.h
  auth/pages/driver_registration/driver_step10_painters.cpp
  auth/pages/driver_registration/driver_step10_painters.h
  auth/pages/driver_registration/driver_step10_rules.cpp
  auth/pages/driver_registration/driver_step10_rules.h
  auth/pages/driver_registration/driver_step10_success.cpp
  auth/pages/driver_registration/driver_step10_success.h
  auth/pages/driver_registration/driver_step1_continue.cpp
  auth/pages/driver_registration/driver_step1_personal_info.cpp
  auth/pages/driver_registration/driver_step1_personal_info.h
  auth/pages/driver_registration/driver_step1_rules.cpp
  auth/pages/driver_registration/driver_step1_rules.h
  auth/pages/driver_registration/driver_step7_cards.cpp
  auth/pages/driver_registration/driver_step7_consent.cpp
  auth/pages/driver_registration/driver_step7_consent.h
  auth/pages/driver_registration/driver_step7_tax_catalog.cpp
  auth/pages/driver_registration/driver_step7_tax_catalog.h
  auth/pages/driver_registration/driver_step7_tax_form.cpp
  auth/pages/driver_registration/driver_step8_catalog_data.cpp
  auth/pages/driver_registration/driver_step8_catalog_data.h
  auth/pages/driver_registration/driver_step8_catalogs.cpp
  auth/pages/driver_registration/driver_step8_catalogs.h
  auth/pages/driver_registration/driver_step8_company.cpp
  auth/pages/driver_registration/driver_step8_company.h
  auth/pages/driver_registration/driver_step8_continue.cpp
  auth/pages/driver_registration/driver_step8_formatters.cpp
  auth/pages/driver_registration/driver_step8_formatters.h
  auth/pages/driver_registration/driver_step9_rules.cpp
  auth/pages/driver_registration/driver_step9_rules.h
  auth/pages/driver_registration/driver_step9_submit.cpp
  auth/pages/driver_registration/driver_step9_verification.cpp
  auth/pages/driver_registration/driver_step9_verification.h
  auth/pages/driver_registration/driver_step_identity_placeholder.cpp
  auth/pages/driver_registration/driver_step_identity_placeholder.h
  auth/pages/driver_registration/legal_documents.cpp
  auth/pages/driver_registration/legal_documents.h
  auth/pages/driver_registration/legal_info_bottom_sheet.cpp
  auth/pages/driver_registration/legal_info_bottom_sheet.h
)
target_link_libraries(tellumo_app_driver_registration PUBLIC
  tellumo_app_auth_pages tellumo_app_wheel_picker tellumo_app_services tellumo_app_sheets
  tellumo_app_kit tellumo_app_small_controls tellumo_app_settings tellumo_app_l10n
  QCoro6::Core Qt6::Widgets)
tellumo_target(tellumo_app_driver_registration PCH)
