# The chat message record's readers, shared by the seller's messenger, the driver's Messages
# tab and the order board's chat.
add_library(tellumo_app_chat_record STATIC
  modules/movexa/pages/movexa_messages_page/chat_message_record.cpp
  modules/movexa/pages/movexa_messages_page/chat_message_record.h
)
target_link_libraries(tellumo_app_chat_record PUBLIC tellumo_app_settings Qt6::Core)
tellumo_target(tellumo_app_chat_record PCH)
