# The assistant chat page of both sides, its rules and its animated controls.
add_library(tellumo_app_nubo_ai STATIC
  modules/movexa/pages/movexa_messages_page/nubo_ai_chat_page.cpp
  modules/movexa/pages/movexa_messages_page/nubo_ai_chat_page.h
  modules/movexa/pages/movexa_messages_page/nubo_ai_controls.cpp
  modules/movexa/pages/movexa_messages_page/nubo_ai_controls.h
  modules/movexa/pages/movexa_messages_page/nubo_ai_rules.cpp
  modules/movexa/pages/movexa_messages_page/nubo_ai_rules.h
  modules/movexa/pages/movexa_messages_page/nubo_ai_send_button.cpp
  modules/movexa/pages/movexa_messages_page/nubo_ai_send_button.h
)
target_link_libraries(tellumo_app_nubo_ai PUBLIC
  tellumo_app_services tellumo_app_kit tellumo_app_sheets tellumo_app_settings tellumo_app_l10n
  tellumo_app_small_controls QCoro6::Core Qt6::Widgets)
tellumo_target(tellumo_app_nubo_ai PCH)
