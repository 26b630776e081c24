#!/usr/bin/python3
"""A small WebKitGTK browser for WebKitWebDriver to drive the page tests.

WebKit's stock MiniBrowser cannot make a window as small as a 400-pixel
phone-sized viewport and keeps the page's console to itself. This one is
nothing but a window holding a web view of the size WebDriver asks for. It
prints each console message on its standard output (where the tests read
them), saves downloads into $QUELVOR_DOWNLOADS, and takes its reduced-motion
preference from GTK's own gtk-enable-animations setting, as any GTK program
does. QUELVOR_WEBKIT_WEBGL=0 turns WebGL off, as on a machine without it.

The driver starts it with WEBKIT_INSPECTOR_SERVER set; allowing automation
on the web context makes WebKit answer there.
"""
import os
import sys

import gi

gi.require_version('Gtk', '3.0')
gi.require_version('WebKit2', '4.1')
from gi.repository import Gtk, WebKit2  # noqa: E402

context = WebKit2.WebContext.get_default()
context.set_automation_allowed(True)
windows = []


def new_view(_session):
    """A window with one web view, as the driver asks for a page."""
    view = WebKit2.WebView(web_context=context, is_controlled_by_automation=True)
    settings = view.get_settings()
    settings.set_enable_webgl(os.environ.get('QUELVOR_WEBKIT_WEBGL', '1') != '0')
    settings.set_allow_file_access_from_file_urls(True)
    settings.set_enable_write_console_messages_to_stdout(True)
    window = Gtk.Window()
    window.set_default_size(1000, 800)
    window.add(view)
    window.connect('destroy', lambda w: windows.remove(w) if w in windows else None)
    window.show_all()
    windows.append(window)
    return view


def automation_started(_context, session):
    info = WebKit2.ApplicationInfo()
    info.set_name('quelvor-webkit')
    major, minor, micro = WebKit2.get_major_version(), WebKit2.get_minor_version(), WebKit2.get_micro_version()
    info.set_version(major, minor, micro)
    session.set_application_info(info)
    session.connect('create-web-view', new_view)


def download_started(_context, download):
    folder = os.environ.get('QUELVOR_DOWNLOADS')
    if not folder:
        download.cancel()
        return

    def destination(d, suggested):
        d.set_destination('file://' + os.path.join(folder, os.path.basename(suggested)))
        return True

    download.connect('decide-destination', destination)


context.connect('automation-started', automation_started)
context.connect('download-started', download_started)
sys.stdout.reconfigure(line_buffering=True)
Gtk.main()
