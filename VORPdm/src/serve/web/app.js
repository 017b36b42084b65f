// The vault's pages work without this script; it adds searching as you type
// on the items page and opening the structure level by level. Text from the
// vault only ever goes into textContent, never into HTML.
'use strict';

(function () {
  function el(tag, className, text) {
    const node = document.createElement(tag);
    if (className) node.className = className;
    if (text !== undefined && text !== null) node.textContent = String(text);
    return node;
  }

  function link(href, text) {
    const a = el('a', null, text);
    a.href = href;
    return a;
  }

  function time(seconds) {
    if (!seconds) return '';
    return new Date(seconds * 1000).toISOString().slice(0, 16).replace('T', ' ');
  }

  async function getJson(url) {
    const response = await fetch(url, { credentials: 'same-origin', headers: { Accept: 'application/json' } });
    const body = await response.json();
    if (!response.ok) throw new Error(body.error || response.statusText);
    return body;
  }

  // ---- items: search as you type ------------------------------------------
  function itemsPage() {
    const form = document.querySelector('form.search');
    const table = document.querySelector('table.items tbody');
    if (!form || !table) return;
    const input = form.querySelector('input[name=q]');
    const count = document.querySelector('p.count');
    const pages = document.querySelector('nav.pages');
    let timer = null;
    let generation = 0;

    function row(item) {
      const tr = el('tr');
      const first = el('td');
      first.appendChild(link('/items/' + item.id, item.partNumber));
      tr.appendChild(first);
      tr.appendChild(el('td', null, item.name));
      tr.appendChild(el('td', null, item.fileType));
      const state = el('td');
      state.appendChild(el('span', 'state s' + item.state, item.stateName));
      tr.appendChild(state);
      tr.appendChild(el('td', null, item.holder));
      tr.appendChild(el('td', 'num', item.latestRevision > 0 ? item.latestRevision : ''));
      tr.appendChild(el('td', null, time(item.latestTime)));
      return tr;
    }

    async function refresh() {
      const mine = ++generation;
      const params = new URLSearchParams(new FormData(form));
      params.set('page', '1');
      for (const [key, value] of [...params.entries()]) if (value === '') params.delete(key);
      try {
        const data = await getJson('/api/items?' + params.toString());
        if (mine !== generation) return; // a newer search is on its way
        table.replaceChildren(...data.items.map(row));
        count.textContent = data.total + (data.total === 1 ? ' item' : ' items') +
          (data.pages > 1 ? ', page 1 of ' + data.pages : '');
        if (pages) {
          pages.replaceChildren();
          if (data.pages > 1) {
            params.set('page', '2');
            const next = link('/items?' + params.toString(), 'next \u2192');
            next.rel = 'next';
            pages.appendChild(next);
          }
        }
        params.delete('page');
        history.replaceState(null, '', '/items' + (params.toString() ? '?' + params.toString() : ''));
      } catch (error) {
        count.textContent = 'Search failed: ' + error.message;
      }
    }

    input.addEventListener('input', function () {
      clearTimeout(timer);
      timer = setTimeout(refresh, 250);
    });
    form.querySelectorAll('select').forEach(function (select) {
      select.addEventListener('change', refresh);
    });
  }

  // ---- structure: children fetched when a node opens -----------------------
  function childNode(child) {
    const li = el('li', 'node ' + (child.hasChildren ? 'closed' : 'leaf'));
    li.dataset.item = child.id;
    li.dataset.revision = child.revision;
    if (child.hasChildren) {
      const button = el('button', 'toggle', '+');
      button.type = 'button';
      button.setAttribute('aria-expanded', 'false');
      li.appendChild(button);
      li.appendChild(document.createTextNode(' '));
    }
    const label = el('span', 'label');
    if (child.instanceName) {
      label.appendChild(el('span', 'instance', child.instanceName));
      label.appendChild(document.createTextNode(' '));
    }
    if (child.id) label.appendChild(link('/items/' + child.id, child.partNumber));
    else label.appendChild(el('span', 'missing', child.file + ' (not in the vault)'));
    if (child.revision > 0) {
      label.appendChild(document.createTextNode(' '));
      label.appendChild(el('span', 'rev', 'rev ' + child.revision));
    }
    label.appendChild(document.createTextNode(' '));
    label.appendChild(el('span', 'qty', '\u00d7' + child.quantity));
    if (child.position) {
      label.appendChild(document.createTextNode(' '));
      label.appendChild(el('span', 'pos', child.position));
    }
    label.appendChild(document.createTextNode(' '));
    label.appendChild(el('span', 'kind', child.kind));
    li.appendChild(label);
    return li;
  }

  async function toggle(li, button) {
    let list = li.querySelector(':scope > ul.children');
    const open = button.getAttribute('aria-expanded') === 'true';
    if (open) {
      button.setAttribute('aria-expanded', 'false');
      button.textContent = '+';
      li.classList.replace('open', 'closed');
      if (list) list.hidden = true;
      return;
    }
    if (!list) {
      list = el('ul', 'children');
      li.appendChild(list);
      button.disabled = true;
      try {
        const data = await getJson('/api/items/' + li.dataset.item + '/revisions/' + li.dataset.revision + '/children');
        list.replaceChildren(...data.children.map(childNode));
        list.dataset.loaded = '1';
      } catch (error) {
        list.replaceChildren(el('li', 'error', error.message));
      } finally {
        button.disabled = false;
      }
    }
    list.hidden = false;
    button.setAttribute('aria-expanded', 'true');
    button.textContent = '\u2212';
    li.classList.replace('closed', 'open');
  }

  function treePage() {
    const tree = document.getElementById('tree');
    if (!tree) return;
    tree.addEventListener('click', function (event) {
      const button = event.target.closest('button.toggle');
      if (button) toggle(button.closest('li.node'), button);
    });
  }

  document.addEventListener('DOMContentLoaded', function () {
    itemsPage();
    treePage();
  });
})();
