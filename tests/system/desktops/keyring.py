"""Reads and writes the items of a computer's keyring, as Cavuno's own keychain names them: by service and account."""

import base64
import json

_SERVICE = """
import base64, json, sys, gi
gi.require_version("Secret", "1")
from gi.repository import Secret
service = Secret.Service.get_sync(Secret.ServiceFlags.OPEN_SESSION | Secret.ServiceFlags.LOAD_COLLECTIONS)
"""

_READ = _SERVICE + """
items = {}
for collection in service.get_collections():
    collection.load_items_sync()
    for item in collection.get_items():
        item.load_secret_sync()
        attributes = item.get_attributes()
        items[attributes["service"] + " " + attributes["account"]] = base64.b64encode(item.get_secret().get()).decode()
print(json.dumps(items))
"""

_WRITE = _SERVICE + """
name, secret = json.loads(sys.argv[1]), sys.argv[2]
value = Secret.Value.new(secret, len(secret.encode()), "text/plain")
collection = Secret.Collection.for_alias_sync(service, Secret.COLLECTION_DEFAULT, Secret.CollectionFlags.NONE)
Secret.Item.create_sync(collection, None, name, " ".join(name.values()), value, Secret.ItemCreateFlags.REPLACE)
"""


_UNLOCK = """
import sys
from gi.repository import Gio, GLib
bus = Gio.bus_get_sync(Gio.BusType.SESSION)
def call(path, interface, method, arguments, reply):
    return bus.call_sync("org.freedesktop.secrets", path, interface, method, arguments, GLib.VariantType(reply),
                         Gio.DBusCallFlags.NONE, -1)
service = "/org/freedesktop/secrets"
session = call(service, "org.freedesktop.Secret.Service", "OpenSession",
               GLib.Variant("(sv)", ("plain", GLib.Variant("s", ""))), "(vo)")[1]
secret = (session, b"", sys.argv[1].encode(), "text/plain")
# The way the desktop's own login unlocks it, as this desktop has no prompter.
call(service, "org.gnome.keyring.InternalUnsupportedGuiltRiddenInterface", "UnlockWithMasterPassword",
     GLib.Variant("(o(oayays))", ("/org/freedesktop/secrets/collection/login", secret)), "()")
"""


def unlock_keyring(computer, password="password"):
    """Unlocks the login keyring, as a user would who typed its password."""
    computer.run("/usr/bin/python3", "-c", _UNLOCK, password)


def read_keyring(computer):
    """Every item, by its service and account joined by a space, as base64 text."""
    return json.loads(computer.run("/usr/bin/python3", "-c", _READ))


def write_keyring_item(computer, service, account, text):
    """Stores the text, in place of anything that the item held."""
    name = json.dumps({"service": service, "account": account})
    computer.run("/usr/bin/python3", "-c", _WRITE, name, text)
