// The one source of the precompiled-header anchor libraries; they exist to build the header.
