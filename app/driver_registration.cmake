# Library of the driver registration area: the ten-page pager, its pages, sheets and rules, the
# identity capture (document and selfie cameras) and its presence check.
add_library(tellumo_app_driver_registration STATIC
  auth/pages/driver_registration/document_auto_capture.cpp
  auth/pages/driver_registration/document_camera_sheet.cpp
  auth/pages/driver_registration/document_camera_sheet.h
  auth/pages/driver_registration/document_capture_page.cpp
  auth/pages/driver_registration/document_capture_page.h
  auth/pages/driver_registration/document_scan.cpp
  auth/pages/driver_registration/driver_selfie_analysis_page.cpp
  auth/pages/driver_registration/driver_selfie_analysis_page.h
  auth/pages/driver_registration/driver_step2_document_upload.h
  auth/pages/driver_registration/driver_step3_document_back.h
  auth/pages/driver_registration/driver_step4_license_front.h
  auth/pages/driver_registration/driver_step5_license_back.h
  auth/pages/driver_registration/driver_step6_face_verification.cpp
  auth/pages/driver_registration/driver_step6_face_verification.h
  auth/pages/driver_registration/driver_step6_selfie_capture.cpp
  auth/pages/driver_registration/face_oval_painter.cpp
  auth/pages/driver_registration/face_oval_painter.h
  auth/pages/driver_registration/identity_camera_start.cpp
  auth/pages/driver_registration/identity_camera_start.h
  auth/pages/driver_registration/identity_capture_rules.cpp
  auth/pages/driver_registration/identity_capture_rules.h
  auth/pages/driver_registration/identity_capture_views.cpp
  auth/pages/driver_registration/identity_capture_views.h
  auth/pages/driver_registration/scanner_corners_painter.cpp
  auth/pages/driver_registration/selfie_camera_sheet.cpp
  auth/pages/driver_registration/selfie_camera_sheet.h
  auth/pages/driver_registration/scanner_corners_painter.h
  shared/services/gemini_document_detector.cpp
  shared/services/gemini_document_detector.h
  shared/services/generative_model.cpp
  shared/services/generative_model.h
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
  auth/pages/driver_registration/legal_documents.cpp
  auth/pages/driver_registration/legal_documents.h
  auth/pages/driver_registration/legal_info_bottom_sheet.cpp
  auth/pages/driver_registration/legal_info_bottom_sheet.h
)
target_link_libraries(tellumo_app_driver_registration PUBLIC
  tellumo_app_auth_pages tellumo_app_wheel_picker tellumo_app_services tellumo_app_sheets
  tellumo_app_kit tellumo_app_kit_periphery tellumo_app_small_controls tellumo_app_settings
  tellumo_app_l10n
  QCoro6::Core Qt6::Widgets)
tellumo_target(tellumo_app_driver_registration PCH)
