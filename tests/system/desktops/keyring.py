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


def read_keyring(computer):
    """Every item, by its service and account joined by a space, as base64 text."""
    return json.loads(computer.run("/usr/bin/python3", "-c", _READ))


def write_keyring_item(computer, service, account, text):
    """Stores the text, in place of anything that the item held."""
    name = json.dumps({"service": service, "account": account})
    computer.run("/usr/bin/python3", "-c", _WRITE, name, text)
